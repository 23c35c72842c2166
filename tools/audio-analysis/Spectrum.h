#pragma once

#include <array>
#include <vector>

namespace audioanalysis {

// The average power spectrum of a signal (Hann windows overlapping by half), and figures taken from it.
class Spectrum {
public:
    // fftSize must be a power of two; a signal shorter than it is zero-padded.
    Spectrum(const std::vector<float>& mono, int sampleRate, int fftSize = 8192);

    double binHz() const { return binHz_; }
    const std::vector<double>& power() const { return power_; }
    // Share of the power between lowHz and highHz (0..1).
    double bandFraction(double lowHz, double highHz) const;
    // The power-weighted mean frequency, in Hz.
    double centroid() const;
    // Power per pitch class (0 = C, ..., 11 = B; A = 440 Hz) of the spectral peaks between lowHz and
    // highHz, normalised to sum to 1. Peaks only: the partials of notes count, the spread of their
    // attacks and of noise hardly does, so unpitched sound comes out about even over the twelve.
    std::array<double, 12> chroma(double lowHz = 60.0, double highHz = 2000.0) const;

private:
    double binHz_;
    std::vector<double> power_;
};

}  // namespace audioanalysis
