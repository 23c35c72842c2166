#include "ClockOutput.h"

#include <chrono>
#include <cmath>

#include "Mixer.h"

namespace engine {

ClockOutput::ClockOutput(SpscRing<int16_t>* tap) : tap_(tap) {}

ClockOutput::~ClockOutput() { stop(); }

bool ClockOutput::start(Mixer& mixer) {
    running_ = true;
    thread_ = std::thread([this, &mixer] { run(mixer); });
    return true;
}

void ClockOutput::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void ClockOutput::run(Mixer& mixer) {
    using Clock = std::chrono::steady_clock;
    const auto block = std::chrono::nanoseconds(1000000000LL * kBlockFrames / kRate);
    float mix[2 * kBlockFrames];
    int16_t pcm[2 * kBlockFrames];
    auto due = Clock::now();
    uint64_t tapped = 0;  // frames the tap took
    bool dropping = false;
    while (running_.load(std::memory_order_relaxed)) {
        mixer.render(mix, kBlockFrames,
                     std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count());
        if (tap_) {
            for (int i = 0; i < 2 * kBlockFrames; ++i) {
                // The limiter keeps the mix within 1; the clamp only guards the conversion.
                float v = std::fmax(-1.0f, std::fmin(1.0f, mix[i]));
                pcm[i] = int16_t(std::lrint(v * 32767.0f));
            }
            if (tap_->writable() >= size_t(2 * kBlockFrames)) {
                tap_->push(pcm, 2 * kBlockFrames);
                tapped += kBlockFrames;
                dropping = false;
            } else {
                // Only the first gap is kept until it is taken: the earliest is the one to tell.
                uint64_t none = kNoGap;
                if (!dropping) gapAt_.compare_exchange_strong(none, tapped);
                dropping = true;
                dropped_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        due += block;
        auto now = Clock::now();
        // A thread held up by a busy machine renders the blocks it owes at once, so the mix
        // and a recording of it keep real time; after a long stall (a suspended machine) the
        // clock starts afresh instead of racing through it.
        if (now - due > kCatchUpLimit) due = now;
        std::this_thread::sleep_until(due);
    }
}

}  // namespace engine
