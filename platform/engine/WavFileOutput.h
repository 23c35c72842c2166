#pragma once
// The mix written to a 16-bit stereo WAV file in real time: a clock-paced audio thread
// renders into a ring, and a writer thread of its own drains the ring into the file, so
// the audio thread never touches the disk. The header is kept up to date as the file
// grows; stop() writes the last samples and closes it.
#include <atomic>
#include <string>
#include <thread>

#include "ClockOutput.h"

namespace engine {

class WavFileOutput : public AudioOutput {
public:
    explicit WavFileOutput(std::string path);
    ~WavFileOutput() override;

    // 0 when the file cannot be created.
    int open() override;
    bool start(Mixer& mixer) override;
    void stop() override;

private:
    void drain();
    void writeAvailable();

    std::string path_;
    void* file_ = nullptr;
    SpscRing<int16_t> ring_;
    ClockOutput clock_;
    std::thread writer_;
    std::atomic<bool> writing_{false};
};

}  // namespace engine
