#pragma once
// Where the mix goes. An output owns the audio thread that calls Mixer::render.
// Main thread: open, then start, then stop (which returns once the audio thread is done).
namespace engine {

class Mixer;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The output's rate in Hz, or 0 when it cannot be opened. May block (device probing).
    virtual int open() = 0;
    // The audio thread starts rendering from mixer; false if it cannot start.
    virtual bool start(Mixer& mixer) = 0;
    // Blocks until the audio thread has ended; the mixer is not touched afterwards.
    virtual void stop() = 0;
    // Main thread, at each of the engine's updates: says what the audio thread noticed.
    virtual void update() {}
};

}  // namespace engine
