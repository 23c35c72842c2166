/*
 * A two-stage low-pass filter run in place over blocks of samples. reset restores defaults and
 * clears the state, and the setters only move targets, except before the first process call, when
 * they apply at once. process walks the block in 16-frame pieces. For each piece it glides cutoff
 * and resonance and recomputes both stages' coefficients, then filters every channel through both
 * stages. When needed it cross-fades the result against a saved dry copy, and it clears both
 * stages if either state stops being finite.
 */
#include "Lowpass.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The step for gliding and coefficient updates, and the size of process's dry buffer, so a piece
// never exceeds it.
constexpr int kGlideFrames = 16;
// Butterworth stage Qs of a fourth-order low-pass: flat up to the cutoff at resonance 1.
constexpr double kStageQ0 = 0.54119610014619698;
constexpr double kStageQ1 = 1.3065629648763766;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

void Lowpass::reset(int mixRate, int rampFrames) {
    *this = Lowpass();
    mixRate_ = mixRate;
    rampFrames_ = rampFrames;
    // About 10 ms to cover most of a cutoff change.
    glideRate_ = 1.0 - std::exp(-kGlideFrames / (0.010 * mixRate));
    log2Cutoff_ = targetLog2Cutoff_ = std::log2(double(kDefaultCutoff));
    resonance_ = targetResonance_ = kDefaultResonance;
    design();
}

void Lowpass::setCutoff(float hz) {
    targetLog2Cutoff_ = std::log2(double(hz));
    // True only until the first process call, so the value is taken at once instead of glided.
    if (fresh_) {
        log2Cutoff_ = targetLog2Cutoff_;
        design();
    }
}

void Lowpass::setResonance(float q) {
    targetResonance_ = q;
    if (fresh_) {
        resonance_ = q;
        design();
    }
}

void Lowpass::setBypass(bool bypass) {
    targetWet_ = bypass ? 0.0f : 1.0f;
    if (fresh_) {
        wet_ = targetWet_;
        wetFramesLeft_ = 0;
        return;
    }
    // Example: going from wet 1 to bypass with rampFrames 256 gives a step of -1/256 per frame,
    // and the last frame snaps to exactly 0.
    wetFramesLeft_ = rampFrames_;
    wetStep_ = (targetWet_ - wet_) / rampFrames_;
}

void Lowpass::design() {
    // The cutoff is kept in log2 so the glide is even in pitch. Example: 5000 Hz at 48000 gives w0
    // ≈ 0.654.
    double w0 = 2.0 * kPi * std::exp2(log2Cutoff_) / mixRate_;
    stages_[0].design(w0, kStageQ0);
    // Resonance scales only the second stage's Q, so at 1 the pair stays Butterworth.
    stages_[1].design(w0, kStageQ1 * resonance_);
}

void Lowpass::Biquad::design(double w0, double q) {
    // Bilinear low-pass with the cutoff pre-warped.
    double cosw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double a0 = 1.0 + alpha;
    b0 = (1.0 - cosw) * 0.5 / a0;
    b1 = (1.0 - cosw) / a0;
    b2 = b0;
    a1 = -2.0 * cosw / a0;
    a2 = (1.0 - alpha) / a0;
}

void Lowpass::Biquad::run(float* samples, int channel, int frames) {
    double s1 = z1[channel], s2 = z2[channel];
    for (int i = 0; i < frames; ++i) {
        double x = samples[i];
        // Transposed direct form II, with each channel's two state values kept in z1 and z2.
        double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        samples[i] = float(y);
    }
    z1[channel] = s1;
    z2[channel] = s2;
}

bool Lowpass::Biquad::settle() {
    // A decaying state would otherwise reach subnormal numbers, which are slow.
    bool finite = true;
    for (int c = 0; c < 2; ++c) {
        if (std::fabs(z1[c]) < 1e-25) z1[c] = 0;
        if (std::fabs(z2[c]) < 1e-25) z2[c] = 0;
        finite = finite && std::isfinite(z1[c]) && std::isfinite(z2[c]);
    }
    return finite;
}

void Lowpass::Biquad::clearState() {
    for (int c = 0; c < 2; ++c) z1[c] = z2[c] = 0;
}

void Lowpass::glide() {
    bool moved = false;
    if (log2Cutoff_ != targetLog2Cutoff_) {
        double gap = targetLog2Cutoff_ - log2Cutoff_;
        // Snaps within 1e-3 so the glide ends and design stops being called.
        log2Cutoff_ = std::fabs(gap) < 1e-3 ? targetLog2Cutoff_ : log2Cutoff_ + gap * glideRate_;
        moved = true;
    }
    if (resonance_ != targetResonance_) {
        double gap = targetResonance_ - resonance_;
        resonance_ = std::fabs(gap) < 1e-3 ? targetResonance_ : resonance_ + gap * glideRate_;
        moved = true;
    }
    if (moved) design();
}

void Lowpass::process(float* left, float* right, int frames) {
    float* channels[2] = {left, right};
    const int count = right ? 2 : 1;
    float dry[2][kGlideFrames];
    for (int start = 0; start < frames; start += kGlideFrames) {
        const int n = std::min(kGlideFrames, frames - start);
        glide();
        // The dry copy and mix are skipped while fully wet with no ramp running.
        const bool blend = wet_ != 1.0f || wetFramesLeft_ > 0;
        for (int c = 0; c < count; ++c) {
            float* x = channels[c] + start;
            if (blend) std::copy(x, x + n, dry[c]);
            stages_[0].run(x, c, n);
            stages_[1].run(x, c, n);
        }
        if (blend) {
            float wet = wet_;
            int rampLeft = wetFramesLeft_;
            for (int c = 0; c < count; ++c) {
                float* x = channels[c] + start;
                // Each channel starts from the same wet_ and counter, so left and right follow the
                // same ramp.
                wet = wet_;
                rampLeft = wetFramesLeft_;
                for (int i = 0; i < n; ++i) {
                    if (rampLeft > 0) {
                        wet += wetStep_;
                        if (--rampLeft == 0) wet = targetWet_;
                    }
                    x[i] = dry[c][i] + wet * (x[i] - dry[c][i]);
                }
            }
            wet_ = wet;
            wetFramesLeft_ = rampLeft;
        }
        if (!stages_[0].settle() || !stages_[1].settle()) {
            // A state gone to infinity or NaN would stay so and silence the mix: the filter
            // starts again from silence, and what it made meanwhile is dropped.
            for (Biquad& stage : stages_) stage.clearState();
            for (int c = 0; c < count; ++c) std::fill(channels[c] + start, channels[c] + start + n, 0.0f);
        }
    }
    // From here on, the setters glide instead of jumping.
    fresh_ = false;
}

}  // namespace engine
