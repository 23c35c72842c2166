/*
 * Drives the sound library through its C functions. One shared system, opened lazily by the first
 * load or preload and closed by the shutdown hook, serves every player. Each play starts a fresh
 * channel, copies the stored volume, pan, speed and loop mode onto it and attaches a new low-pass
 * unit. Setters act on that channel while it plays and otherwise only store a value for the next
 * play. bFmodInitialized_ guards the calls that need the system, so a player that outlives the
 * shutdown only clears its flags.
 */
#include "ofFmodSoundPlayer.h"

#include "ofAppRunner.h"
#include "ofLog.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"

bool bFmodInitialized_ = false;

namespace {
FMOD_SYSTEM* sys = nullptr;
constexpr int kChannels = 32;

void openFmod() {
    // Opens at most once per shutdown; after closeFmod, a later load or preload opens a new
    // system.
    if (bFmodInitialized_) return;
    FMOD_System_Create(&sys);
    FMOD_System_Init(sys, kChannels, FMOD_INIT_NORMAL, nullptr);
    bFmodInitialized_ = true;
    // The exit handler closes the system before the app's exit() unloads the loops.
    ofSetSoundShutdownHook(ofSoundShutdown);
}
}  // namespace

void ofFmodSoundUpdate() {
    if (bFmodInitialized_) FMOD_System_Update(sys);
}

void ofFmodSoundSetMoment(long long steadyNanoseconds) {
    if (bFmodInitialized_) FMOD_System_SetMoment(sys, steadyNanoseconds);
}

void ofFmodSoundPlayer::closeFmod() {
    if (!bFmodInitialized_) return;
    FMOD_System_Close(sys);
    bFmodInitialized_ = false;
}

void ofFmodSoundPlayer::preload(std::string fileName) {
    openFmod();
    FMOD_System_PrefetchSound(sys, ofToDataPath(fileName, false).c_str());
}

ofFmodSoundPlayer::~ofFmodSoundPlayer() {
    if (loadedOk) unloadSound();
}

void ofFmodSoundPlayer::loadSound(std::string fileName, bool stream) {
    fileName = ofToDataPath(fileName, false);
    multiPlay = false;
    openFmod();
    unloadSound();
    const FMOD_MODE mode = stream ? (FMOD_SOFTWARE | FMOD_CREATESTREAM) : FMOD_SOFTWARE;
    if (FMOD_System_CreateSound(sys, fileName.c_str(), mode, nullptr, &sound) != FMOD_OK) {
        loadedOk = false;
        ofLog(OF_LOG_ERROR, "ofFmodSoundPlayer: Could not load sound file %s", fileName.c_str());
        return;
    }
    loadedOk = true;
    FMOD_Sound_GetLength(sound, &length, FMOD_TIMEUNIT_PCM);
    streaming = stream;
}

void ofFmodSoundPlayer::unloadSound() {
    if (!loadedOk) return;
    // After the shutdown the library is gone: the sound went with it.
    if (bFmodInitialized_) {
        stop();
        if (!streaming) FMOD_Sound_Release(sound);
    }
    loadedOk = false;
}

void ofFmodSoundPlayer::play() {
    if (!loadedOk) return;
    // A looping latest channel is stopped even in multi-play, so a new play never stacks on this
    // player's own loop.
    if (loop && channel) FMOD_Channel_Stop(channel);
    if (!multiPlay) {
        if (channel) FMOD_Channel_Stop(channel);
        // Without multi-play the old unit is removed as well; with it, earlier channels keep
        // theirs while dsp is replaced below.
        if (dsp) {
            FMOD_DSP_Remove(dsp);
            dsp = nullptr;
        }
    }
    FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, paused ? 1 : 0, &channel);
    // Speed and cutoff are scaled by the channel's own frequency: speed 2 on a 44100 Hz sound sets
    // 88200, and a lowpass of 0.25 cuts at 11025.
    FMOD_Channel_GetFrequency(channel, &internalFreq);
    FMOD_Channel_SetVolume(channel, volume);
    FMOD_Channel_SetPan(channel, pan);
    FMOD_Channel_SetFrequency(channel, speed * internalFreq);
    FMOD_Channel_SetMode(channel, loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
    FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, lowpass * internalFreq);
    FMOD_Channel_AddDSP(channel, dsp, nullptr);
    FMOD_System_Update(sys);
}

void ofFmodSoundPlayer::stop() {
    if (channel) FMOD_Channel_Stop(channel);
}

void ofFmodSoundPlayer::setVolume(float v) {
    if (getIsPlaying()) FMOD_Channel_SetVolume(channel, v);
    volume = v;
}

void ofFmodSoundPlayer::setPan(float v) {
    if (getIsPlaying()) FMOD_Channel_SetPan(channel, v);
    pan = v;
}

void ofFmodSoundPlayer::setSpeed(float v) {
    if (getIsPlaying()) FMOD_Channel_SetFrequency(channel, v * internalFreq);
    speed = v;
}

void ofFmodSoundPlayer::setLoop(bool b) {
    if (getIsPlaying()) FMOD_Channel_SetMode(channel, b ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    loop = b;
}

void ofFmodSoundPlayer::setPaused(bool b) {
    // On a stopped player this does nothing and stores nothing, so paused changes only while a
    // channel plays.
    if (!getIsPlaying()) return;
    FMOD_Channel_SetPaused(channel, b ? 1 : 0);
    paused = b;
}

void ofFmodSoundPlayer::setMultiPlay(bool b) { multiPlay = b; }

void ofFmodSoundPlayer::setPosition(float f) {
    if (!getIsPlaying()) return;
    // A fraction of the PCM length: 0.5 of 88200 samples is sample 44100; the value is not clamped
    // to 0..1.
    const unsigned position = unsigned(float(length) * f);
    FMOD_Channel_SetPosition(channel, position, FMOD_TIMEUNIT_PCM);
}

float ofFmodSoundPlayer::getPosition() {
    if (!getIsPlaying()) return 0.0f;
    unsigned position = 0;
    FMOD_Channel_GetPosition(channel, &position, FMOD_TIMEUNIT_PCM);
    // A zero length gives 0 instead of a division by zero.
    return length == 0 ? 0.0f : float(position) / float(length);
}

bool ofFmodSoundPlayer::getIsPlaying() {
    if (!loadedOk || !channel) return false;
    FMOD_BOOL playing = 0;
    FMOD_Channel_IsPlaying(channel, &playing);
    return playing != 0;
}

float ofFmodSoundPlayer::getSpeed() { return speed; }

float ofFmodSoundPlayer::getPan() { return pan; }

void ofFmodSoundPlayer::setLowpass(float amount) {
    lowpass = amount;
    // Before the first play there is no unit; the stored amount waits for play.
    if (!dsp) return;
    // Only an amount strictly between 0 and 1 filters; 0, 1 and anything beyond bypass the unit,
    // so 1 means no filtering.
    if (amount > 0.0f && amount < 1.0f) {
        FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, amount * internalFreq);
        FMOD_BOOL bypass = 0;
        FMOD_DSP_GetBypass(dsp, &bypass);
        if (bypass == 1) FMOD_DSP_SetBypass(dsp, 0);
    } else {
        FMOD_DSP_SetBypass(dsp, 1);
    }
}
