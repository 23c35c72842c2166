#include "Playback.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Correlator.h"
#include "Resample.h"

namespace audioanalysis {
namespace {

// The likely places of each window that the search keeps.
constexpr size_t kPlaces = 16;
// What a change of place costs the path, in correlation: a jump is taken when the windows
// after it fit the new place clearly better, not when a few fit it about as well; and of two
// places that fit alike, the nearer one (a loop that repeats a phrase further on plays it
// here, not there).
constexpr double kChange = 0.4;
constexpr double kChangePerSecond = 0.05;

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

// The coarse search: every window of the recording is placed in the reference, and the path
// through the windows' likely places that matches best with the fewest changes of place is
// taken (a loop repeats itself, so a window alone often fits several places about as well).
std::vector<Candidate> coarseParts(const std::vector<float>& rec, const std::vector<float>& ref, int rate, long first,
                                   long last, long window, long hop, int factor, const FollowSettings& s) {
    const std::vector<float> recCoarse = decimate(std::vector<float>(rec.begin() + first, rec.begin() + last), factor);
    const std::vector<float> refCoarse = decimate(ref, factor);
    const long windowCoarse = window / factor;
    const Correlator index(refCoarse, static_cast<size_t>(windowCoarse));
    const long tolerance = 2L * factor;

    // Per window: its candidate offsets (recording index minus reference index) and
    // scores; the first candidate of each window is "no part here", scored at minScore.
    struct Option {
        long offset;
        double score;
        double total = 0.0;
        int from = -1;
    };
    std::vector<long> starts;
    std::vector<std::vector<Option>> options;
    for (long w = first; w + window <= last; w += hop) {
        const long at = (w - first) / factor;
        if (at + windowCoarse > static_cast<long>(recCoarse.size())) break;
        const std::vector<float> piece(recCoarse.begin() + at, recCoarse.begin() + at + windowCoarse);
        std::vector<Option> here = {{LONG_MIN, s.minScore}};
        for (const Match& m :
             index.peaks(piece, 0, static_cast<long>(refCoarse.size()) - windowCoarse, kPlaces, windowCoarse / 4))
            if (m.score >= s.minScore) here.push_back({w - m.at * factor, m.score});
        // The places of the window before go on here too, whether or not they are among its best.
        if (!options.empty())
            for (const Option& o : options.back()) {
                if (o.offset == LONG_MIN) continue;
                if (std::any_of(here.begin(), here.end(), [&](const Option& h) {
                        return h.offset != LONG_MIN && std::labs(h.offset - o.offset) <= tolerance;
                    }))
                    continue;
                const double going = correlationAt(piece, 0, refCoarse, (w - o.offset) / factor, windowCoarse);
                if (going >= s.minScore) here.push_back({o.offset, going});
            }
        starts.push_back(w);
        options.push_back(std::move(here));
    }
    if (options.empty()) return {};
    for (size_t j = 0; j < options.size(); ++j)
        for (Option& o : options[j]) {
            o.total = o.score;
            if (j == 0) continue;
            double best = -1e300;
            for (size_t k = 0; k < options[j - 1].size(); ++k) {
                const Option& p = options[j - 1][k];
                const bool same =
                    (p.offset == LONG_MIN && o.offset == LONG_MIN) ||
                    (p.offset != LONG_MIN && o.offset != LONG_MIN && std::labs(p.offset - o.offset) <= tolerance);
                const double distance = p.offset == LONG_MIN || o.offset == LONG_MIN
                                            ? 0.0
                                            : double(std::labs(p.offset - o.offset)) / factor;
                const double total =
                    p.total + o.score - (same ? 0.0 : kChange + kChangePerSecond * distance * factor / rate);
                if (total > best) {
                    best = total;
                    o.from = int(k);
                }
            }
            o.total = best;
        }
    std::vector<int> path(options.size());
    path.back() = int(std::max_element(options.back().begin(), options.back().end(),
                                       [](const Option& a, const Option& b) { return a.total < b.total; }) -
                      options.back().begin());
    for (size_t j = options.size() - 1; j > 0; --j) path[j - 1] = options[j][size_t(path[j])].from;

    std::vector<Candidate> parts;
    for (size_t j = 0; j < options.size(); ++j) {
        const Option& o = options[j][size_t(path[j])];
        if (o.offset == LONG_MIN) continue;
        if (!parts.empty() && std::labs(parts.back().offset - o.offset) <= tolerance) {
            parts.back().lastWindow = starts[j];
        } else {
            parts.push_back({starts[j], starts[j], o.offset, 0, 0.0});
        }
        parts.back().windows += 1;
        parts.back().scoreSum += o.score;
    }
    // A few windows are a chance likeness, not a part; the parts they split join again.
    std::vector<Candidate> kept;
    for (const Candidate& c : parts) {
        if (c.windows < s.minWindows) continue;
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

    std::vector<Candidate> parts = coarseParts(rec, ref, rate, first, last, window, hop, factor, s);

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
                           : edgeAgainstLevel(rec, ref, std::max(first, c.firstWindow - window), c.firstWindow + window,
                                              c.offset, threshold, true, edges);
        long end = i + 1 < parts.size()
                       ? boundaries[i]
                       : edgeAgainstLevel(rec, ref, c.lastWindow, std::min(last, c.lastWindow + 2 * window), c.offset,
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

double findSwitch(const std::vector<float>& rec, const std::vector<float>& ref, int rate, double from, double to,
                  double offsetBefore, double offsetAfter, double windowSeconds) {
    const Edges edges{std::max(4L, std::lround(windowSeconds * rate)),
                      std::max(1L, std::lround(windowSeconds * rate / 4))};
    const long first = std::max(0L, std::lround(from * rate));
    const long last = std::min(static_cast<long>(rec.size()), std::lround(to * rate));
    return double(boundaryBetween(rec, ref, first, last, std::lround(offsetBefore * rate),
                                  std::lround(offsetAfter * rate), edges)) /
           rate;
}

double findJump(const std::vector<float>& rec, const std::vector<float>& ref, int rate, double from, double to,
                double offsetBefore, double offsetAfter, double fadeSeconds) {
    const long fade = std::max(1L, std::lround(fadeSeconds * rate));
    const long first = std::lround(from * rate), last = std::lround(to * rate);
    const long before = std::lround(offsetBefore * rate), after = std::lround(offsetAfter * rate);
    // One stretch for every candidate, so that their leftovers compare.
    const long begin = std::max(0L, first - fade), end = std::min(long(rec.size()), last + 2 * fade);
    auto at = [&](long i) { return i >= 0 && i < long(ref.size()) ? double(ref[size_t(i)]) : 0.0; };
    long best = first;
    double bestLeft = -1.0;
    for (long jump = first; jump <= last; ++jump) {
        double rm = 0.0, mm = 0.0, rr = 0.0;
        for (long t = begin; t < end; ++t) {
            const double r = std::min(1.0, std::max(0.0, double(t - jump + 1) / double(fade)));
            const double m = (1.0 - r) * at(t - before) + r * at(t - after);
            const double x = rec[size_t(t)];
            rm += x * m;
            mm += m * m;
            rr += x * x;
        }
        // What the best gain of the model leaves: |x|^2 - (x.m)^2 / |m|^2.
        const double left = mm > 0.0 ? rr - rm * rm / mm : rr;
        if (bestLeft < 0.0 || left < bestLeft) {
            bestLeft = left;
            best = jump;
        }
    }
    return double(best) / rate;
}

double findStart(const std::vector<float>& rec, const std::vector<float>& ref, int rate, double earliest, double latest,
                 double pieceSeconds, double minScore, double skipSeconds) {
    const long skip = std::min(static_cast<long>(ref.size()), std::max(0L, std::lround(skipSeconds * rate)));
    const long length = std::min(static_cast<long>(ref.size()) - skip, std::lround(pieceSeconds * rate));
    const std::vector<float> piece(ref.begin() + skip, ref.begin() + skip + length);
    const Match m = bestMatch(piece, rec, std::lround(earliest * rate) + skip, std::lround(latest * rate) + skip);
    return m.at >= 0 && m.score >= minScore ? double(m.at - skip) / rate : -1.0;
}

}  // namespace audioanalysis
