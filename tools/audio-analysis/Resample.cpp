/*
 * Two rate changes. resample evaluates a four-point cubic at fractional input positions and reads
 * samples outside the signal as zero; decimate averages blocks of `factor` samples that do not
 * overlap.
 */
#include "Resample.h"

#include <cmath>

namespace audioanalysis {

std::vector<float> resample(const std::vector<float>& x, int fromRate, int toRate) {
    // Non-positive rates or empty input give an empty result; equal rates return the input
    // unchanged.
    if (fromRate <= 0 || toRate <= 0 || x.empty()) return {};
    if (fromRate == toRate) return x;
    const long n = static_cast<long>(x.size());
    auto at = [&](long i) { return i < 0 || i >= n ? 0.0f : x[static_cast<size_t>(i)]; };
    const double step = static_cast<double>(fromRate) / toRate;
    // 1000 samples from 48000 to 44100 Hz: step ≈ 1.0884, 1000 / step = 918.75, so 919 frames.
    const long frames = static_cast<long>(std::ceil(static_cast<double>(n) / step));
    std::vector<float> out(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const long k = static_cast<long>(std::floor(pos));
        const float t = static_cast<float>(pos - static_cast<double>(k));
        const float xm1 = at(k - 1), x0 = at(k), x1 = at(k + 1), x2 = at(k + 2);
        // These coefficients make the cubic pass through x0 at t = 0 and x1 at t = 1, with slopes
        // taken from the neighbours; it is then evaluated in Horner form.
        const float c1 = 0.5f * (x1 - xm1);
        const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
        out[static_cast<size_t>(i)] = ((c3 * t + c2) * t + c1) * t + x0;
    }
    return out;
}

std::vector<float> decimate(const std::vector<float>& x, int factor) {
    if (factor <= 1) return x;
    // The size rounds down, so a trailing partial block is dropped: 10 samples at factor 4 give 2
    // outputs.
    std::vector<float> out(x.size() / static_cast<size_t>(factor));
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < static_cast<size_t>(factor); ++k) sum += x[i * static_cast<size_t>(factor) + k];
        out[i] = static_cast<float>(sum / factor);
    }
    return out;
}

}  // namespace audioanalysis
