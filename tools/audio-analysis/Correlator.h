#pragma once

#include <complex>
#include <vector>

namespace audioanalysis {

// An alignment of a short piece within a longer signal: the piece's first sample falls on
// index `at`; `score` is their normalised correlation there (1: the same shape at any gain).
struct Match {
    long at = -1;
    double score = 0.0;
};

// Normalised cross-correlation of pieces against one signal, by FFT. The signal's transform
// is made once, so many pieces (a recording window by window) are placed cheaply.
class Correlator {
public:
    // Pieces may be up to `longestPiece` samples long.
    Correlator(std::vector<float> signal, size_t longestPiece);

    // The best alignment with the piece's start at an index in [from, to]; at -1 when the
    // piece is silent, longer than allowed, or no index fits.
    Match best(const std::vector<float>& piece, long from, long to) const;
    // The `count` best alignments in [from, to] that lie at least `apart` from each other,
    // best first.
    std::vector<Match> peaks(const std::vector<float>& piece, long from, long to, size_t count, long apart) const;

private:
    // The correlation at every lag of [from, to]; empty when nothing fits.
    std::vector<double> scores(const std::vector<float>& piece, long from, long to) const;

    std::vector<float> signal_;
    std::vector<double> energyPrefix_;  // running sum of squares
    size_t longest_;
    std::vector<std::complex<double>> spectrum_;
};

// The best alignment of `piece` within `signal`, its start at an index in [from, to].
Match bestMatch(const std::vector<float>& piece, const std::vector<float>& signal, long from, long to);

// Normalised correlation of a[ai .. ai+n) with b[bi .. bi+n); 0 where either is silent or
// out of range.
double correlationAt(const std::vector<float>& a, long ai, const std::vector<float>& b, long bi, long n);

}  // namespace audioanalysis
