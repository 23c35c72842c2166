#pragma once
// A thread that hands out blocks paced by the steady clock: block(moment) for each block of
// `frames` at `rate`, moment being the steady nanosecond at which the block falls due. The
// moments are counted from the start, so they keep the rate exactly. Held up by a busy
// machine, it hands out the blocks it owes at once, so what they render keeps the time that
// passed; after a longer stall (a suspended machine) it starts afresh instead of racing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace engine {

class PacedThread {
public:
    using Block = std::function<void(int64_t moment)>;
    static constexpr std::chrono::seconds kCatchUpLimit{5};

    ~PacedThread() { stop(); }

    void start(int rate, int frames, Block block);
    // Returns once the last block has been handed out.
    void stop();

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace engine
