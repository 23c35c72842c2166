#include "Limiter.h"

#include <cmath>

namespace engine {

void Limiter::reset(int mixRate) {
    envelope_ = 0.0f;
    // About 100 ms back to full gain after a peak.
    release_ = std::exp(-1.0f / (0.100f * mixRate));
}

void Limiter::process(const float* left, const float* right, int frames, float* out) {
    for (int i = 0; i < frames; ++i) {
        float l = left[i], r = right[i];
        float peak = std::fmax(std::fabs(l), std::fabs(r));
        // A sum that overflowed to infinity or NaN is dropped, not passed on.
        if (!(peak <= 3.0e38f)) {
            l = r = peak = 0.0f;
        }
        envelope_ = peak > envelope_ ? peak : envelope_ * release_ + peak * (1.0f - release_);
        if (envelope_ < 1e-20f) envelope_ = 0.0f;  // no slow subnormals in silence
        float gain = envelope_ > kCeiling ? kCeiling / envelope_ : 1.0f;
        out[2 * i] = l * gain;
        out[2 * i + 1] = r * gain;
    }
}

}  // namespace engine
