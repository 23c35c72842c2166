#pragma once

#include <complex>
#include <vector>

namespace audioanalysis {

// In-place radix-2 FFT; the size must be a power of two. The inverse is scaled by 1/n, so a
// forward and an inverse transform give the input back.
void fft(std::vector<std::complex<double>>& a, bool inverse = false);

// The smallest power of two not below n.
size_t fftSizeFor(size_t n);

}  // namespace audioanalysis
