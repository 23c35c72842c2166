#pragma once
// The mix written to a 16-bit stereo WAV file in real time: a clock-paced audio thread
// renders into a ring, and a writer thread of its own drains the ring into the file, so
// the audio thread never touches the disk. The ring holds seconds of the mix, so a disk
// that stalls for that long loses nothing: the writer falls behind and catches up, while the
// mix keeps its time. Should the ring ever overflow, or a write fail, the writer says on
// standard error where in the file and how much of the mix is missing. The header is kept
// up to date as the file grows; stop() writes the last samples and closes it.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "ClockOutput.h"

namespace engine {

class WavFileOutput : public AudioOutput {
public:
    static constexpr double kRoomSeconds = 20.0;

    // room: how many seconds of the mix may wait for the disk (rounded up).
    explicit WavFileOutput(std::string path, double room = kRoomSeconds);
    ~WavFileOutput() override;

    // 0 when the file cannot be created.
    int open() override;
    bool start(Mixer& mixer) override;
    void stop() override;

private:
    void drain();
    void writeAvailable();
    // Says what the ring could not hold, once the dropping has stopped or at the end.
    void sayLosses(bool atEnd);

    std::string path_;
    void* file_ = nullptr;
    SpscRing<int16_t> ring_;
    ClockOutput clock_;
    std::thread writer_;
    std::atomic<bool> writing_{false};
    // The writer thread's own, and stop()'s once it has ended.
    uint64_t written_ = 0;  // frames in the file
    bool failing_ = false;  // the last write failed, and that was said
    uint64_t droppedSaid_ = 0, droppedSeen_ = 0;
};

}  // namespace engine
