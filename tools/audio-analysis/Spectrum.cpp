/*
 * Averaged power spectrum. The constructor sums Hann-windowed FFT frames at half-frame overlap
 * into power_, one bin per binHz_; the queries then read that sum: the share of power in a band,
 * the power-weighted mean frequency, and a chroma built from local peaks folded into twelve pitch
 * classes. Every query skips bin 0. fftSize must be a power of two for fft.
 */
#include "Spectrum.h"

#include <cmath>
#include <complex>

#include "Fft.h"

namespace audioanalysis {

Spectrum::Spectrum(const std::vector<float>& mono, int sampleRate, int fftSize)
    : binHz_(static_cast<double>(sampleRate) / fftSize), power_(static_cast<size_t>(fftSize / 2 + 1), 0.0) {
    const size_t size = static_cast<size_t>(fftSize);
    std::vector<double> window(size);
    for (size_t i = 0; i < size; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(size));
    std::vector<std::complex<double>> frame(size);
    size_t start = 0;
    // The do-while runs at least once, so a signal shorter than one frame still gives one
    // zero-padded frame.
    do {
        for (size_t i = 0; i < size; ++i) frame[i] = start + i < mono.size() ? mono[start + i] * window[i] : 0.0;
        fft(frame);
        for (size_t k = 0; k < power_.size(); ++k) power_[k] += std::norm(frame[k]);
        // Frames advance by half their length and stop when the next would run past the end;
        // samples after the last whole frame are not analysed.
        start += size / 2;
    } while (start + size <= mono.size());
}

double Spectrum::bandFraction(double lowHz, double highHz) const {
    double band = 0.0, total = 0.0;
    for (size_t k = 1; k < power_.size(); ++k) {
        const double hz = static_cast<double>(k) * binHz_;
        total += power_[k];
        if (hz >= lowHz && hz < highHz) band += power_[k];
    }
    return total > 0.0 ? band / total : 0.0;
}

double Spectrum::centroid() const {
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power_.size(); ++k) {
        weighted += power_[k] * static_cast<double>(k) * binHz_;
        total += power_[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

std::array<double, 12> Spectrum::chroma(double lowHz, double highHz) const {
    std::array<double, 12> classes{};
    double total = 0.0;
    for (size_t k = 1; k + 1 < power_.size(); ++k) {
        const double hz = static_cast<double>(k) * binHz_;
        // Only bins above the bin below and not below the bin above count; the last bin is never a
        // candidate.
        if (hz < lowHz || hz >= highHz || power_[k] <= power_[k - 1] || power_[k] < power_[k + 1]) continue;
        // MIDI number with A440 as 69: 261.6 Hz gives 60, pitch class 0.
        const long midi = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
        classes[static_cast<size_t>(((midi % 12) + 12) % 12)] += power_[k];
        total += power_[k];
    }
    // With any peak found the classes sum to 1; otherwise all stay 0.
    if (total > 0.0)
        for (double& c : classes) c /= total;
    return classes;
}

}  // namespace audioanalysis
