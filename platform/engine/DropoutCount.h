#pragma once
// The dropouts of a device's stream: blocks the device says it had to play silence before
// (it ran dry), and blocks heard later than the one before them plus its length by more
// than kJumpNs (the device skipped ahead). Counted on the audio thread into atomics, taken
// on another.
#include <atomic>
#include <cstdint>

namespace engine {

class DropoutCount {
public:
    // The moments a server reports wander by a few milliseconds; a dropout is longer.
    static constexpr int64_t kJumpNs = 5000000;

    struct Tally {
        uint64_t dropouts = 0;
        int64_t lostNs = 0;  // the time they left silent, as far as the device tells
    };

    // Audio thread: a block of lengthNs heard at heardAt (steady nanoseconds).
    void block(int64_t heardAt, int64_t lengthNs, bool ranDry);
    // Before a new stream's first block: its moments follow none of the last stream's.
    void restart() { last_ = 0; }
    // Any one other thread: the dropouts since the last call.
    Tally take();

private:
    int64_t last_ = 0, lastLength_ = 0;  // audio thread
    std::atomic<uint64_t> dropouts_{0};
    std::atomic<int64_t> lostNs_{0};
};

}  // namespace engine
