#pragma once
// The player the rest of the program holds: a front end that forwards every operation to
// its back end. Copies share one back end (one sound, one current channel, one low-pass
// unit); the back end goes with the last front end that shares it.
#include <memory>
#include <string>

#include "ofBaseSoundPlayer.h"

class ofSoundPlayer : public ofBaseSoundPlayer {
public:
    // Creates the back end (an ofFmodSoundPlayer).
    ofSoundPlayer();

    void loadSound(std::string fileName, bool stream = false) override;
    void unloadSound() override;
    void play() override;
    void stop() override;

    void setVolume(float volume) override;
    void setPan(float pan) override;
    void setSpeed(float speed) override;
    void setPaused(bool paused) override;
    void setLoop(bool loop) override;
    void setMultiPlay(bool multiPlay) override;
    void setPosition(float position) override;

    float getPosition() override;
    bool getIsPlaying() override;
    float getSpeed() override;
    float getPan() override;

    void setLowpass(float amount) override;

protected:
    std::shared_ptr<ofBaseSoundPlayer> player;
};

// The sound system's periodic update; any number of calls a frame. Nothing before the
// system is opened (by the first loadSound) or after it is shut down.
void ofSoundUpdate();
// The moment (steady nanoseconds, 0 for now) that the starts, stops and position jumps made
// from here on stand for: the engine lands them at its sample, however late the frame that
// makes them. Volume, pan and low-pass always stand for now. Nothing while the system is
// not open.
void ofSoundSetMoment(long long steadyNanoseconds);
// Opens the sound system if need be and has the file (relative to the data folder) decoded
// in the background, so that the first loadSound of it does not hold up a frame.
void ofSoundPreload(std::string fileName);
// Closes the sound system (once; a second call does nothing). The toolkit's exit handler
// calls it before the application's exit().
void ofSoundShutdown();
