#pragma once
// The default audio device through PortAudio, at the device's own rate, in blocks of 256
// frames; PortAudio's callback thread is the audio thread. When the device says each block
// will be heard reaches the mixer smoothed onto a steady line.
#include <memory>

#include "AudioOutput.h"
#include "BlockClock.h"

struct PaStreamCallbackTimeInfo;

namespace engine {

class PortAudioOutput : public AudioOutput {
public:
    static constexpr unsigned long kBlockFrames = 256;

    ~PortAudioOutput() override;
    int open() override;
    bool start(Mixer& mixer) override;
    void stop() override;

private:
    static int renderBlock(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                           unsigned long flags, void* self);
    void close();

    void* stream_ = nullptr;
    Mixer* mixer_ = nullptr;
    std::unique_ptr<BlockClock> clock_;
    double latency_ = 0;  // seconds from a callback to its block's sound, as the stream says
    bool initialized_ = false;
    bool running_ = false;
};

}  // namespace engine
