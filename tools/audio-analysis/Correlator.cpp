/*
 * Normalised cross-correlation of short pieces against one long signal, computed with FFTs. The
 * constructor transforms the signal once and builds prefix sums of its energy. scores turns one
 * piece into a coefficient for every lag. peaks picks separated local maxima from those
 * coefficients, and best takes the top one. bestMatch builds a correlator over only the reachable
 * stretch of a signal. correlationAt computes a single coefficient directly.
 */
#include "Correlator.h"

#include <algorithm>
#include <cmath>

#include "Fft.h"

namespace audioanalysis {
namespace {

// Below this energy per sample a stretch counts as silent: no shape to match.
constexpr double kSilentMeanSquare = 1e-10;

}  // namespace

Correlator::Correlator(std::vector<float> signal, size_t longestPiece)
    : signal_(std::move(signal)), energyPrefix_(signal_.size() + 1, 0.0), longest_(longestPiece) {
    // energyPrefix_[i] is the sum of squares of the first i samples, so the energy of the window
    // [L, L+m) takes two lookups.
    for (size_t i = 0; i < signal_.size(); ++i)
        energyPrefix_[i + 1] = energyPrefix_[i] + double(signal_[i]) * signal_[i];
    // The transform is zero-padded beyond the signal, with room for the signal plus the longest
    // piece.
    spectrum_.assign(fftSizeFor(signal_.size() + longest_), 0.0);
    for (size_t i = 0; i < signal_.size(); ++i) spectrum_[i] = signal_[i];
    fft(spectrum_);
}

std::vector<double> Correlator::scores(const std::vector<float>& piece, long from, long to) const {
    const long m = static_cast<long>(piece.size());
    from = std::max(0L, from);
    // The last lag is capped so the piece still fits: a signal of 1000 and a piece of 100 give a
    // last lag of 900.
    to = std::min(to, static_cast<long>(signal_.size()) - m);
    // A piece longer than longest_ is refused, because the padding was sized only for pieces up to
    // that length.
    if (m == 0 || piece.size() > longest_ || from > to) return {};
    double pieceEnergy = 0.0;
    for (float v : piece) pieceEnergy += double(v) * v;
    // A silent piece has no shape to match, so it gets no scores.
    if (pieceEnergy <= kSilentMeanSquare * m) return {};

    // sum_i piece[i] * signal[L + i] for every lag L at once: the signal's transform times
    // the conjugate of the piece's.
    std::vector<std::complex<double>> product(spectrum_.size(), 0.0);
    for (size_t i = 0; i < piece.size(); ++i) product[i] = piece[i];
    fft(product);
    // Multiplying by the conjugate makes the inverse transform give correlation rather than
    // convolution.
    for (size_t k = 0; k < product.size(); ++k) product[k] = spectrum_[k] * std::conj(product[k]);
    fft(product, true);

    std::vector<double> out(static_cast<size_t>(to - from + 1), 0.0);
    for (long lag = from; lag <= to; ++lag) {
        const double energy = energyPrefix_[static_cast<size_t>(lag + m)] - energyPrefix_[static_cast<size_t>(lag)];
        // Silent windows of the signal keep a score of 0. The others are divided by both energies,
        // which puts them in -1..1.
        if (energy > kSilentMeanSquare * m)
            out[static_cast<size_t>(lag - from)] =
                product[static_cast<size_t>(lag)].real() / std::sqrt(energy * pieceEnergy);
    }
    return out;
}

Match Correlator::best(const std::vector<float>& piece, long from, long to) const {
    const std::vector<Match> found = peaks(piece, from, to, 1, 1);
    return found.empty() ? Match{} : found.front();
}

std::vector<Match> Correlator::peaks(const std::vector<float>& piece, long from, long to, size_t count,
                                     long apart) const {
    const std::vector<double> all = scores(piece, from, to);
    std::vector<Match> found;
    if (all.empty()) return found;
    from = std::max(0L, from);
    // The local maxima, best first; a lag near one taken already belongs to that one's peak.
    std::vector<long> order;
    // A point is a local maximum when it is at least its left neighbour and strictly above its
    // right one, so a flat top counts once, at its right end.
    for (size_t i = 0; i < all.size(); ++i)
        if ((i == 0 || all[i] >= all[i - 1]) && (i + 1 == all.size() || all[i] > all[i + 1])) order.push_back(long(i));
    std::sort(order.begin(), order.end(), [&](long a, long b) { return all[size_t(a)] > all[size_t(b)]; });
    for (long i : order) {
        // order is sorted best first, so once a score is at or below zero, every later score is
        // too.
        if (found.size() >= count || all[size_t(i)] <= 0.0) break;
        const long lag = from + i;
        // With apart equal to 10 and lag 100 already taken, lag 105 is skipped but lag 110 is
        // kept.
        if (std::none_of(found.begin(), found.end(), [&](const Match& f) { return std::labs(f.at - lag) < apart; }))
            found.push_back({lag, all[size_t(i)]});
    }
    return found;
}

Match bestMatch(const std::vector<float>& piece, const std::vector<float>& signal, long from, long to) {
    const long m = static_cast<long>(piece.size());
    from = std::max(0L, from);
    to = std::min(to, static_cast<long>(signal.size()) - m);
    if (from > to) return {};
    // Only the stretch that the search can reach is transformed.
    std::vector<float> stretch(signal.begin() + from, signal.begin() + to + m);
    // The lag is relative to the stretch, so from is added back to it.
    Match found = Correlator(std::move(stretch), piece.size()).best(piece, 0, to - from);
    if (found.at >= 0) found.at += from;
    return found;
}

double correlationAt(const std::vector<float>& a, long ai, const std::vector<float>& b, long bi, long n) {
    // Out-of-range or empty spans give 0 instead of reading past either vector.
    if (n <= 0 || ai < 0 || bi < 0 || ai + n > static_cast<long>(a.size()) || bi + n > static_cast<long>(b.size()))
        return 0.0;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (long i = 0; i < n; ++i) {
        const double x = a[static_cast<size_t>(ai + i)], y = b[static_cast<size_t>(bi + i)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // If either span is silent the result is 0, as in scores.
    if (aa <= kSilentMeanSquare * n || bb <= kSilentMeanSquare * n) return 0.0;
    return ab / std::sqrt(aa * bb);
}

}  // namespace audioanalysis
