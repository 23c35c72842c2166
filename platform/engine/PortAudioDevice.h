#pragma once
// The default audio device through PortAudio, in blocks of 256 frames; PortAudio's callback
// thread is the audio thread, made real-time by the output that supervises it. The stream
// asks for 40 ms: through PulseAudio on a machine kept busy on every core, 10 ms ran dry all
// the time, 20 and 30 ms one to four times a minute, each time for 50-90 ms while the server
// made the stream anew; 40 ms held.
#include "AudioDevice.h"

struct PaStreamCallbackTimeInfo;

namespace engine {

class PortAudioDevice : public AudioDevice {
public:
    static constexpr unsigned long kBlockFrames = 256;
    static constexpr double kLatencySeconds = 0.04;

    ~PortAudioDevice() override;
    int open(int rate, DeviceSink& sink) override;
    unsigned blockFrames() const override { return kBlockFrames; }
    bool active() override;
    void close() override;

private:
    static int renderBlock(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                           unsigned long flags, void* self);
    void terminate();

    void* stream_ = nullptr;
    DeviceSink* sink_ = nullptr;
    double latency_ = 0;  // seconds from a callback to its block's sound, as the stream says
    bool initialized_ = false;
};

}  // namespace engine
