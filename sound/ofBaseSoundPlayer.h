#pragma once
// The sound player interface: one sound, its current channel and its low-pass.
#include <string>

class ofBaseSoundPlayer {
public:
    virtual ~ofBaseSoundPlayer() {}

    // Loads the named file; stream asks for it to be streamed.
    virtual void loadSound(std::string fileName, bool stream) = 0;
    // Stops and gives up the loaded sound.
    virtual void unloadSound() = 0;
    // Starts the sound on a new channel.
    virtual void play() = 0;
    // Stops the current channel.
    virtual void stop() = 0;

    virtual void setVolume(float volume) = 0;
    virtual void setPan(float pan) = 0;
    // Playback speed factor.
    virtual void setSpeed(float speed) = 0;
    virtual void setPaused(bool paused) = 0;
    // Whether the channel repeats the sound.
    virtual void setLoop(bool loop) = 0;
    // Whether a new play leaves earlier channels playing.
    virtual void setMultiPlay(bool multiPlay) = 0;
    // Moves the channel to a fraction (0 to 1) of the sound's length.
    virtual void setPosition(float position) = 0;

    // The channel's position as a fraction of the sound's length.
    virtual float getPosition() = 0;
    // Whether the current channel plays.
    virtual bool getIsPlaying() = 0;
    // The stored speed factor.
    virtual float getSpeed() = 0;
    // The stored pan.
    virtual float getPan() = 0;

    // Low-pass amount: the cutoff as a fraction of the channel's frequency.
    virtual void setLowpass(float amount) = 0;
};
