#include "Playback.h"

#include <algorithm>
#include <cmath>

#include "Correlator.h"
#include "Resample.h"

namespace audioanalysis {
namespace {

// Correlations this close count as the same likeness.
constexpr double kSameMatch = 0.05;
// A window that matches the part going on this well goes on with it.
constexpr double kGoingOn = 0.9;

// A part as the coarse search sees it, in samples: its windows and its offset.
struct Candidate {
    long firstWindow = 0;  // start of its first window
    long lastWindow = 0;   // start of its last window
    long offset = 0;       // recording index minus reference index
    int windows = 0;
    double scoreSum = 0.0;
};

struct Edges {
    long window, hop;
};

// Correlation of the short window at recording index t with the reference under `offset`.
double edgeScore(const std::vector<float>& rec, const std::vector<float>& ref, long t, long offset, long n) {
    return correlationAt(rec, t, ref, t - offset, n);
}

// The moment in [from, to) where the recording stops following offset a and starts following
// offset b: the split that leaves the most of a's matches before it and of b's after it.
long boundaryBetween(const std::vector<float>& rec, const std::vector<float>& ref, long from, long to, long a, long b,
                     const Edges& e) {
    double sum = 0.0, bestSum = 0.0;
    long best = from;
    for (long t = from; t + e.window <= to; t += e.hop) {
        sum += edgeScore(rec, ref, t, a, e.window) - edgeScore(rec, ref, t, b, e.window);
        if (sum > bestSum) {
            bestSum = sum;
            best = t + e.hop;
        }
    }
    return best + e.window / 2 - e.hop / 2;
}

// The moment in [from, to) where the recording starts (rising) or stops following `offset`,
// against a level `threshold` of the short windows' correlation.
long edgeAgainstLevel(const std::vector<float>& rec, const std::vector<float>& ref, long from, long to, long offset,
                      double threshold, bool rising, const Edges& e) {
    double sum = 0.0, bestSum = 0.0;
    long best = rising ? to : from;
    for (long t = from; t + e.window <= to; t += e.hop) {
        const double v = edgeScore(rec, ref, t, offset, e.window) - threshold;
        sum += rising ? -v : v;
        if (sum > bestSum) {
            bestSum = sum;
            best = t + e.hop;
        }
    }
    return best + e.window / 2 - e.hop / 2;
}

std::vector<Candidate> coarseParts(const std::vector<float>& rec, const std::vector<float>& ref, long first, long last,
                                   long window, long hop, int factor, double minScore) {
    const std::vector<float> recCoarse =
        decimate(std::vector<float>(rec.begin() + first, rec.begin() + last), factor);
    const std::vector<float> refCoarse = decimate(ref, factor);
    const long windowCoarse = window / factor;
    const Correlator index(refCoarse, static_cast<size_t>(windowCoarse));
    const long tolerance = 2L * factor;

    std::vector<Candidate> parts;
    for (long w = first; w + window <= last; w += hop) {
        const long at = (w - first) / factor;
        if (at + windowCoarse > static_cast<long>(recCoarse.size())) break;
        const std::vector<float> piece(recCoarse.begin() + at, recCoarse.begin() + at + windowCoarse);
        // A loop repeats itself: where the part going on matches about as well as the best
        // place, it goes on. Where it matches well, nothing else is searched.
        Match going;
        if (!parts.empty()) {
            const long along = (w - parts.back().offset) / factor;
            going = {along, correlationAt(piece, 0, refCoarse, along, windowCoarse)};
        }
        Match m = going;
        if (going.at < 0 || going.score < kGoingOn) {
            m = index.best(piece, 0, static_cast<long>(refCoarse.size()) - windowCoarse);
            if (going.at >= 0 && going.score >= m.score - kSameMatch) m = going;
        }
        if (m.at < 0 || m.score < minScore) continue;
        const long offset = w - m.at * factor;
        if (!parts.empty() && std::labs(parts.back().offset - offset) <= tolerance) {
            parts.back().lastWindow = w;
        } else {
            parts.push_back({w, w, offset, 0, 0.0});
        }
        parts.back().windows += 1;
        parts.back().scoreSum += m.score;
    }
    // A lone window is a chance likeness, not a part; the parts it split join again.
    std::vector<Candidate> kept;
    for (const Candidate& c : parts) {
        if (c.windows < 2) continue;
        if (!kept.empty() && std::labs(kept.back().offset - c.offset) <= tolerance) {
            kept.back().lastWindow = c.lastWindow;
            kept.back().windows += c.windows;
            kept.back().scoreSum += c.scoreSum;
        } else {
            kept.push_back(c);
        }
    }
    return kept;
}

}  // namespace

std::vector<PlayedPart> followReference(const std::vector<float>& rec, const std::vector<float>& ref, int rate,
                                        double from, double to, const FollowSettings& s) {
    const int factor = std::max(1, s.decimation);
    // Whole coarse samples, so that every window starts on one.
    const long window = std::max(2L, std::lround(s.windowSeconds * rate / factor)) * factor;
    const long hop = std::max(1L, std::lround(s.hopSeconds * rate / factor)) * factor;
    const long first = std::clamp(std::lround(from * rate), 0L, static_cast<long>(rec.size()));
    const long last = std::clamp(std::lround(to * rate), first, static_cast<long>(rec.size()));
    const long refLength = static_cast<long>(ref.size());
    if (static_cast<long>(ref.size()) < window || last - first < window) return {};

    std::vector<Candidate> parts = coarseParts(rec, ref, first, last, window, hop, factor, s.minScore);

    // Offsets to the sample: the part's windows placed again at the full rate, near the
    // coarse answer.
    const long longestPiece = 2L * rate;
    std::vector<double> scores;
    for (Candidate& c : parts) {
        const long pieceEnd = std::min(c.lastWindow + window, c.firstWindow + longestPiece);
        const std::vector<float> piece(rec.begin() + c.firstWindow, rec.begin() + pieceEnd);
        const long coarseAt = c.firstWindow - c.offset;
        const Match m = bestMatch(piece, ref, coarseAt - 2L * factor, coarseAt + 2L * factor);
        if (m.at >= 0) c.offset = c.firstWindow - m.at;
        scores.push_back(m.at >= 0 ? m.score : c.scoreSum / c.windows);
    }

    const Edges edges{std::max(4L, std::lround(s.edgeWindowSeconds * rate)),
                      std::max(1L, std::lround(s.edgeWindowSeconds * rate / 4))};
    // Between two parts the recording turns from one offset to the other; before the first
    // and after the last it turns from or to other sound.
    std::vector<long> boundaries;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        boundaries.push_back(boundaryBetween(rec, ref, parts[i].lastWindow, parts[i + 1].firstWindow + window,
                                             parts[i].offset, parts[i + 1].offset, edges));
    std::vector<PlayedPart> played;
    long previousEnd = first;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Candidate& c = parts[i];
        const double threshold = 0.5 * scores[i];
        long start = i > 0 ? boundaries[i - 1]
                           : edgeAgainstLevel(rec, ref, std::max(first, c.firstWindow - window),
                                              c.firstWindow + window, c.offset, threshold, true, edges);
        long end = i + 1 < parts.size() ? boundaries[i]
                                        : edgeAgainstLevel(rec, ref, c.lastWindow,
                                                           std::min(last, c.lastWindow + 2 * window), c.offset,
                                                           threshold, false, edges);
        // A part that begins with the reference's beginning (not a jump back to near it,
        // which falls within the part before) or ends with its end does so exactly.
        if (start - c.offset < window && c.offset >= previousEnd) start = c.offset;
        if (c.offset + refLength - end < window) end = c.offset + refLength;
        start = std::clamp(start, first, last);
        end = std::clamp(end, start, last);
        played.push_back({double(start) / rate, double(end) / rate, double(c.offset) / rate, scores[i]});
        previousEnd = end;
    }
    return played;
}

double findStart(const std::vector<float>& rec, const std::vector<float>& ref, int rate, double earliest, double latest,
                 double pieceSeconds, double minScore) {
    const size_t length = std::min(ref.size(), static_cast<size_t>(std::lround(pieceSeconds * rate)));
    const std::vector<float> piece(ref.begin(), ref.begin() + static_cast<long>(length));
    const Match m = bestMatch(piece, rec, std::lround(earliest * rate), std::lround(latest * rate));
    return m.at >= 0 && m.score >= minScore ? double(m.at) / rate : -1.0;
}

}  // namespace audioanalysis
