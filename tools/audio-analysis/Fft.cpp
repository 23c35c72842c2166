/*
 * In-place iterative radix-2 FFT: a bit-reversal permutation reorders the input, then butterfly
 * passes of doubling length combine pairs of halves using twiddles computed once per pass. The
 * inverse only flips the angle's sign and divides by n. fftSizeFor gives the padded length callers
 * need, since the butterflies index correctly only for powers of two.
 */
#include "Fft.h"

#include <cmath>

namespace audioanalysis {

void fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    // j holds the bit-reversed index of i, advanced by adding one from the top bit down; swapping
    // only when i < j exchanges each pair once. For n = 8, i = 1 gives j = 4 and i = 3 gives j =
    // 6.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * M_PI / static_cast<double>(len);
        // Twiddles from the angle itself, not by repeated multiplication: long transforms
        // (millions of points) would otherwise gather rounding error.
        std::vector<std::complex<double>> twiddle(len / 2);
        for (size_t k = 0; k < len / 2; ++k) twiddle[k] = std::polar(1.0, angle * static_cast<double>(k));
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * twiddle[k];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    // Only the inverse is scaled, so a forward then an inverse transform returns the input.
    if (inverse)
        for (auto& x : a) x /= static_cast<double>(n);
}

// An n of 0 or 1 gives 1; 1000 gives 1024.
size_t fftSizeFor(size_t n) {
    size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

}  // namespace audioanalysis
