#include "ClockOutput.h"

#include <cmath>

#include "Mixer.h"

namespace engine {

ClockOutput::ClockOutput(SpscRing<int16_t>* tap, int rate) : tap_(tap), rate_(rate) {}

ClockOutput::~ClockOutput() { stop(); }

bool ClockOutput::start(Mixer& mixer) {
    thread_.start(rate_, kBlockFrames, [this, &mixer](int64_t moment) { render(mixer, moment); });
    return true;
}

void ClockOutput::stop() { thread_.stop(); }

void ClockOutput::render(Mixer& mixer, int64_t moment) {
    float mix[2 * kBlockFrames];
    int16_t pcm[2 * kBlockFrames];
    mixer.render(mix, kBlockFrames, moment);
    if (!tap_) return;
    for (int i = 0; i < 2 * kBlockFrames; ++i) {
        // The limiter keeps the mix within 1; the clamp only guards the conversion.
        float v = std::fmax(-1.0f, std::fmin(1.0f, mix[i]));
        pcm[i] = int16_t(std::lrint(v * 32767.0f));
    }
    if (tap_->writable() >= size_t(2 * kBlockFrames)) {
        tap_->push(pcm, 2 * kBlockFrames);
        tapped_ += kBlockFrames;
        dropping_ = false;
    } else {
        // Only the first gap is kept until it is taken: the earliest is the one to tell.
        uint64_t none = kNoGap;
        if (!dropping_) gapAt_.compare_exchange_strong(none, tapped_);
        dropping_ = true;
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace engine
