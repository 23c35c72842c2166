/*
 * Calls block once per block of frames at moments counted from one start, so rounding never
 * drifts; overdue blocks run back to back, and a lag beyond kCatchUpLimit restarts the count from
 * now.
 */
#include "PacedThread.h"

namespace engine {

void PacedThread::start(int rate, int frames, Block block) {
    // Joins any thread already running, so only one hands out blocks.
    stop();
    running_ = true;
    thread_ = std::thread([this, rate, frames, block = std::move(block)] {
        using Clock = std::chrono::steady_clock;
        auto from = Clock::now();
        int64_t handed = 0;  // frames since `from`
        while (running_.load(std::memory_order_relaxed)) {
            // Computed from `from` rather than summed, so rounding does not build up: at 48000 Hz
            // with 256 frames, the second block falls due 5333333 ns after `from`.
            const auto due = from + std::chrono::nanoseconds(handed * 1000000000 / rate);
            std::this_thread::sleep_until(due);
            block(std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count());
            handed += frames;
            if (Clock::now() - due > kCatchUpLimit) {
                from = Clock::now();
                handed = 0;
            }
        }
    });
}

void PacedThread::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

}  // namespace engine
