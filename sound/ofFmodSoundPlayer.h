#pragma once
// The back end over the sound library's C functions (fmod.h). One library system serves
// every player: the first loadSound opens it, ofSoundShutdown closes it. Main thread only.
// The library's results are ignored but for CreateSound; a value the library does not
// fill keeps its preset (not playing, not bypassed, position 0).
#include <cstdint>
#include <string>

#include "fmod.h"
#include "ofBaseSoundPlayer.h"

// True from the load (or preload) that opened the shared system until ofSoundShutdown closes it.
extern bool bFmodInitialized_;

// FMOD_System_Update while the system is open; nothing otherwise.
void ofFmodSoundUpdate();
// FMOD_System_SetMoment while the system is open; nothing otherwise.
void ofFmodSoundSetMoment(long long steadyNanoseconds);

class ofFmodSoundPlayer : public ofBaseSoundPlayer {
public:
    ofFmodSoundPlayer() = default;
    // Unloads a loaded sound (no library call once the system is closed).
    ~ofFmodSoundPlayer() override;

    // The name is resolved against the data folder; a file that cannot be loaded logs
    // "ofFmodSoundPlayer: Could not load sound file <resolved name>" and leaves the player
    // silent. Turns multi-play off.
    void loadSound(std::string fileName, bool stream = false) override;
    void unloadSound() override;
    // Stops the previous channel (unless multi-play), starts the sound from its beginning
    // with the stored volume, pan, speed, loop mode and a new low-pass unit at the stored
    // amount (an amount of 0 gives the lowest cutoff until the next setLowpass).
    void play() override;
    void stop() override;

    // Setters apply to the current channel only while it plays, and store their value
    // for the next play (setPaused stores only while playing; setPosition stores nothing).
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

    // Stores the amount; on an existing unit, an amount strictly between 0 and 1 sets the
    // cutoff to amount x the channel's frequency (and clears a bypass), any other bypasses.
    void setLowpass(float amount) override;

    // Closes the shared system once; a second call does nothing.
    static void closeFmod();
    // Opens the shared system if need be and has the file decoded ahead of its load.
    static void preload(std::string fileName);

    bool streaming = false;
    bool multiPlay = false;
    bool loop = false;
    bool loadedOk = false;
    bool paused = false;
    float pan = 0.5f;
    float volume = 1.0f;
    float internalFreq = 44100.0f;
    float speed = 1.0f;
    float lowpass = 0.0f;
    uint32_t length = 0;
    FMOD_CHANNEL* channel = nullptr;
    FMOD_SOUND* sound = nullptr;
    FMOD_DSP* dsp = nullptr;
};
