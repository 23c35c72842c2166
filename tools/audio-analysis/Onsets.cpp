/*
 * Finds onsets on a mono signal's first difference. A deque kept in falling order gives the
 * largest magnitude in a look-back that ends `attack` samples before the current sample. A sample
 * above the floor and above riseRatio times that level is an attack; its onset is walked back to
 * the first sample above startRatio times the level. The refractory gap allows one onset per
 * attack. For a periodic signal, indices wrap modulo n and the scan starts before zero, so the
 * first samples' look-back reaches the signal's end.
 */
#include "Onsets.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace audioanalysis {

std::vector<double> detectOnsets(const std::vector<float>& signal, int sampleRate, const OnsetSettings& settings) {
    std::vector<double> onsets;
    const long n = static_cast<long>(signal.size());
    if (n == 0) return onsets;
    // The first difference; a periodic signal's first sample follows its last.
    std::vector<float> mono(signal.size());
    for (long i = 0; i < n; ++i) {
        // A non-periodic signal takes 0 before its first sample, so its first difference is the
        // first sample itself.
        const float previous = i > 0 ? signal[static_cast<size_t>(i - 1)] : settings.periodic ? signal.back() : 0.0f;
        mono[static_cast<size_t>(i)] = signal[static_cast<size_t>(i)] - previous;
    }
    const long lookback = std::max(1L, std::lround(settings.lookbackSeconds * sampleRate));
    const long attack = std::max(1L, std::lround(settings.attackSeconds * sampleRate));
    const long refractory = std::lround(settings.refractorySeconds * sampleRate);

    // A periodic signal starts with its own end in the look-back.
    auto magnitude = [&](long i) { return std::fabs(mono[static_cast<size_t>(((i % n) + n) % n)]); };
    // The start is capped at n - 1 samples back, so the run-in never covers more than the whole
    // signal once.
    const long start = settings.periodic ? -std::min(lookback + attack, n - 1) : 0;
    // Sliding maximum over [i - attack - lookback, i - attack): a deque of indices of falling magnitudes.
    std::deque<long> earlier;
    // This lies one sample further back than the refractory gap allows, so the first sample may be
    // an onset.
    long lastOnset = start - refractory - 1;
    for (long i = start; i < n; ++i) {
        const long entering = i - attack;
        if (entering >= start) {
            while (!earlier.empty() && magnitude(earlier.back()) <= magnitude(entering)) earlier.pop_back();
            earlier.push_back(entering);
        }
        while (!earlier.empty() && earlier.front() < i - attack - lookback) earlier.pop_front();
        // Run-in samples only fill the deque.
        if (i < 0 || i - lastOnset <= refractory) continue;
        const float level = earlier.empty() ? 0.0f : magnitude(earlier.front());
        const float m = magnitude(i);
        if (m < settings.floor || m <= settings.riseRatio * level) continue;
        // The search starts at most `attack` before i, never at or before the previous attack's
        // sample.
        long onset = std::max({i - attack, lastOnset + 1, start});
        while (onset < i && magnitude(onset) <= settings.startRatio * level) ++onset;
        // A negative onset from the run-in wraps to the end: with n = 48000, -10 becomes sample
        // 47990.
        onsets.push_back(static_cast<double>(onset < 0 ? onset + n : onset) / sampleRate);
        lastOnset = i;
    }
    return onsets;
}

// t = 1.02 with a grid of 0.5 gives 0.02.
double offGrid(double t, double grid) { return std::fabs(t - grid * std::round(t / grid)); }

}  // namespace audioanalysis
