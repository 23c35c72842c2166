#pragma once
// The silent output: a thread of its own renders blocks of 64 frames at 48 kHz, paced by
// the steady clock, so channels advance and end as they would on a device. It can also
// hand every block, as 16-bit samples, to a ring that another thread drains. A channel
// started between blocks sounds from the next one: the short block keeps that within
// 1.3 ms, so a loop started in a frame sounds within a frame and a bit of its beat.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "AudioOutput.h"
#include "SpscRing.h"

namespace engine {

class ClockOutput : public AudioOutput {
public:
    static constexpr int kRate = 48000;
    static constexpr int kBlockFrames = 64;
    // The longest hold-up caught up on; the recording's ring holds longer than this.
    static constexpr std::chrono::seconds kCatchUpLimit{5};

    // tap, if given, receives each block interleaved; a full ring drops the block.
    explicit ClockOutput(SpscRing<int16_t>* tap = nullptr);
    ~ClockOutput() override;

    int open() override { return kRate; }
    bool start(Mixer& mixer) override;
    void stop() override;

    static constexpr uint64_t kNoGap = ~uint64_t(0);

    // Blocks the tap could not take.
    uint64_t droppedBlocks() const { return dropped_.load(); }
    // Where the first block dropped since the last call would have been in what the tap
    // received, in frames; kNoGap when none was dropped. Any one thread.
    uint64_t takeGap() { return gapAt_.exchange(kNoGap); }

private:
    void run(Mixer& mixer);

    SpscRing<int16_t>* tap_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> gapAt_{kNoGap};
};

}  // namespace engine
