#include "BlockClock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The mean of the middle half of values (reordered).
double middleMean(double* values, int n) {
    std::sort(values, values + n);
    const int from = n / 4, to = n - n / 4;
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += values[i];
    return sum / double(to - from);
}

constexpr double kUsualCalls = 40;         // the usual offset's memory, in calls
constexpr double kStrayFloorNs = 0.2e6;   // a point this close to the line never strays

}  // namespace

BlockClock::BlockClock(double periodNs)
    : period_(periodNs),
      pointCalls_(std::clamp(int(std::lround(kPointSeconds * 1e9 / periodNs)), 1, kMaxPointCalls)),
      warmupCalls_(int(std::lround(kWarmupSeconds * 1e9 / periodNs))) {}

double BlockClock::predicted(double x) const {
    if (points_ > 0) return a_ + b_ * x;
    // Before the first point: the mean of the calls so far.
    double sum = 0.0;
    for (int i = 0; i < pendingCount_; ++i) sum += pending_[i];
    return pendingCount_ ? sum / pendingCount_ : 0.0;
}

int64_t BlockClock::next(int64_t now) {
    if (!started_) {
        started_ = true;
        base_ = double(now);
        warmup_ = warmupCalls_;
    }
    const double x = double(calls_++);
    const double offset = double(now) - base_ - x * period_;
    if (points_ > 0 || pendingCount_ > 0) {
        const double e = offset - predicted(x);
        if (std::fabs(e) > kLostNs) {
            // Far off: the line goes there now; once the server's first reports after the
            // silence are past, the next calls say exactly where.
            shift(e);
            resync_ = true;
            warmup_ = warmupCalls_;
            runCount_ = runPending_ = 0;
            runPendingX_ = 0;
        } else if (warmup_ > 0) {
            --warmup_;
            // The first reports of a start stray most: only the line's start is taken from them.
            if (warmup_ == 0 && !resync_) pendingCount_ = 0, pendingX_ = 0;
        } else {
            watch(e);
        }
    }
    if (resync_ || tookStep_) {
        tookStep_ = false;
        return int64_t(std::llround(base_ + x * period_ + predicted(x)));
    }
    pending_[pendingCount_++] = offset;
    pendingX_ += x;
    if (runCount_ > 0) {
        ++runPending_;
        runPendingX_ += x;
    }
    if (pendingCount_ == pointCalls_) addPoint();
    return int64_t(std::llround(base_ + x * period_ + predicted(x)));
}

// A run of calls off the line to one side proves a step, or breaks off as a burst.
void BlockClock::watch(double e) {
    usual_ += (e - usual_) / kUsualCalls;
    const bool off = resync_ || (std::fabs(e) > kStepNs && (runCount_ == 0 || (e > 0) == (run_[0] > 0)));
    if (!off) {
        runCount_ = runPending_ = 0;
        runPendingX_ = 0;
        // A run on the other side starts afresh.
        if (std::fabs(e) > kStepNs) run_[runCount_++] = e;
        return;
    }
    if (runCount_ == 0) {
        usualBefore_ = usual_ - (e - usual_) / kUsualCalls;
        runPending_ = 0;
        runPendingX_ = 0;
    }
    run_[runCount_++] = e;
    if (runCount_ == kStepCalls) takeStep();
}

// The line moves by the run's middle mean beyond the calls' usual offset from it before the
// run (the server's current correction, which the line does not follow). The run's calls
// gathered for the next point go, for they lie on neither side of the step.
void BlockClock::takeStep() {
    pendingCount_ = std::max(0, pendingCount_ - runPending_);
    pendingX_ = pendingCount_ ? pendingX_ - runPendingX_ : 0;
    shift(middleMean(run_, kStepCalls) - (resync_ ? 0.0 : usualBefore_));
    usual_ = 0;
    runCount_ = runPending_ = 0;
    runPendingX_ = 0;
    resync_ = false;
    tookStep_ = true;
    ++steps_;
}

void BlockClock::shift(double by) {
    for (int i = 0; i < points_; ++i) ys_[i] += by;
    a_ += by;
    for (int i = 0; i < pendingCount_; ++i) pending_[i] += by;
}

void BlockClock::addPoint() {
    const double y = middleMean(pending_, pendingCount_);
    const double x = pendingX_ / pendingCount_;
    pendingCount_ = 0;
    pendingX_ = 0;
    runPending_ = 0;  // a run's calls in the point stay there: the fit leaves a stray point out
    runPendingX_ = 0;
    const int slot = (head_ + points_) % kPoints;
    xs_[slot] = x;
    ys_[slot] = y;
    if (points_ < kPoints)
        ++points_;
    else
        head_ = (head_ + 1) % kPoints;
    fit();
}

// Least squares through the points, twice more without those that stray from the line; the
// slope shrinks toward the nominal rate as a ridge of kLeanSeconds would pull it.
void BlockClock::fit() {
    bool use[kPoints];
    std::fill(use, use + points_, true);
    const double lean = kLeanSeconds * 1e9 / period_;
    for (int pass = 0; pass < 3; ++pass) {
        double n = 0, sx = 0, sy = 0;
        for (int i = 0; i < points_; ++i)
            if (use[i]) {
                n += 1;
                sx += xs_[i];
                sy += ys_[i];
            }
        if (n == 0) return;
        const double mx = sx / n, my = sy / n;
        double sxx = 0, sxy = 0;
        for (int i = 0; i < points_; ++i)
            if (use[i]) {
                sxx += (xs_[i] - mx) * (xs_[i] - mx);
                sxy += (xs_[i] - mx) * (ys_[i] - my);
            }
        b_ = sxy / (sxx + n * lean * lean / 12.0);
        a_ = my - b_ * mx;
        if (pass == 2) return;
        double residual[kPoints];
        for (int i = 0; i < points_; ++i) residual[i] = std::fabs(ys_[i] - (a_ + b_ * xs_[i]));
        double sorted[kPoints];
        std::copy(residual, residual + points_, sorted);
        std::nth_element(sorted, sorted + points_ / 2, sorted + points_);
        const double limit = std::max(kStrayFloorNs, 3.0 * sorted[points_ / 2]);
        for (int i = 0; i < points_; ++i) use[i] = residual[i] <= limit;
    }
}

}  // namespace engine
