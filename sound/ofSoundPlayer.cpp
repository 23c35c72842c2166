/*
 * Forwards each operation of the front end to its shared back end and returns 0 or false when
 * there is none; the free sound functions go straight to the library back end.
 */
#include "ofSoundPlayer.h"

#include "ofFmodSoundPlayer.h"

// Each front end made this way starts with its own back end; only copies share one.
ofSoundPlayer::ofSoundPlayer() : player(std::make_shared<ofFmodSoundPlayer>()) {}

void ofSoundPlayer::loadSound(std::string fileName, bool stream) {
    if (player) player->loadSound(fileName, stream);
}

void ofSoundPlayer::unloadSound() {
    if (player) player->unloadSound();
}

void ofSoundPlayer::play() {
    if (player) player->play();
}

void ofSoundPlayer::stop() {
    if (player) player->stop();
}

void ofSoundPlayer::setVolume(float volume) {
    if (player) player->setVolume(volume);
}

void ofSoundPlayer::setPan(float pan) {
    if (player) player->setPan(pan);
}

void ofSoundPlayer::setSpeed(float speed) {
    if (player) player->setSpeed(speed);
}

void ofSoundPlayer::setPaused(bool paused) {
    if (player) player->setPaused(paused);
}

void ofSoundPlayer::setLoop(bool loop) {
    if (player) player->setLoop(loop);
}

void ofSoundPlayer::setMultiPlay(bool multiPlay) {
    if (player) player->setMultiPlay(multiPlay);
}

void ofSoundPlayer::setPosition(float position) {
    if (player) player->setPosition(position);
}

// A moved-from front end holds no back end, and these checks leave it silent.
float ofSoundPlayer::getPosition() { return player ? player->getPosition() : 0.0f; }

bool ofSoundPlayer::getIsPlaying() { return player ? player->getIsPlaying() : false; }

float ofSoundPlayer::getSpeed() { return player ? player->getSpeed() : 0.0f; }

float ofSoundPlayer::getPan() { return player ? player->getPan() : 0.0f; }

void ofSoundPlayer::setLowpass(float amount) {
    if (player) player->setLowpass(amount);
}

void ofSoundUpdate() { ofFmodSoundUpdate(); }

void ofSoundSetMoment(long long steadyNanoseconds) { ofFmodSoundSetMoment(steadyNanoseconds); }

void ofSoundPreload(std::string fileName) { ofFmodSoundPlayer::preload(fileName); }

// closeFmod returns at once when the system is closed, so a second call, from the exit handler or
// elsewhere, does nothing.
void ofSoundShutdown() { ofFmodSoundPlayer::closeFmod(); }
