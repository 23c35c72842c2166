#pragma once
// The default audio device through PortAudio, at the device's own rate, in blocks of 256
// frames; PortAudio's callback thread is the audio thread.
#include "AudioOutput.h"

namespace engine {

class PortAudioOutput : public AudioOutput {
public:
    static constexpr unsigned long kBlockFrames = 256;

    ~PortAudioOutput() override;
    int open() override;
    bool start(Mixer& mixer) override;
    void stop() override;

private:
    void close();

    void* stream_ = nullptr;
    Mixer* mixer_ = nullptr;
    bool initialized_ = false;
    bool running_ = false;
};

}  // namespace engine
