#pragma once
// The silent output: a paced thread renders blocks of 64 frames (at 48 kHz unless told
// otherwise) by the steady clock, so channels advance and end as they would on a device;
// each block's moment is when it is rendered. It can also hand every block, as 16-bit
// samples, to a ring that another thread drains. Starts, stops and jumps that stand for a
// moment land at their sample from the blocks' moments; a change for no moment sounds from
// the next block, which the short block keeps within 1.3 ms.
#include <atomic>
#include <cstdint>

#include "AudioOutput.h"
#include "PacedThread.h"
#include "SpscRing.h"

namespace engine {

class ClockOutput : public AudioOutput {
public:
    static constexpr int kRate = 48000;
    static constexpr int kBlockFrames = 64;
    // The longest hold-up caught up on; the recording's ring holds longer than this.
    static constexpr auto kCatchUpLimit = PacedThread::kCatchUpLimit;

    // tap, if given, receives each block interleaved; a full ring drops the block.
    explicit ClockOutput(SpscRing<int16_t>* tap = nullptr, int rate = kRate);
    ~ClockOutput() override;

    int open() override { return rate_; }
    bool start(Mixer& mixer) override;
    void stop() override;

    static constexpr uint64_t kNoGap = ~uint64_t(0);

    // Blocks the tap could not take.
    uint64_t droppedBlocks() const { return dropped_.load(); }
    // Where the first block dropped since the last call would have been in what the tap
    // received, in frames; kNoGap when none was dropped. Any one thread.
    uint64_t takeGap() { return gapAt_.exchange(kNoGap); }

private:
    void render(Mixer& mixer, int64_t moment);

    SpscRing<int16_t>* tap_;
    const int rate_;
    PacedThread thread_;
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> gapAt_{kNoGap};
    uint64_t tapped_ = 0;  // frames the tap took (audio thread)
    bool dropping_ = false;
};

}  // namespace engine
