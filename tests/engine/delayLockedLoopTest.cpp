// The device's clock: callbacks that a sound server hands out in bursts come out on a steady
// line, at the device's own (slightly off) rate once followed for a while; the wander of the
// times a server reports does not move the line; a step of the device's timing moves it at
// once; a long silence starts it afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "DelayLockedLoop.h"

namespace {

constexpr double kPeriod = 1e9 * 256 / 48000;  // 5.33 ms

// Callback k of a device running `drift` fast, in bursts of four every four periods, each
// call of a burst 50 µs after the last, plus up to ±0.3 ms of jitter.
int64_t burstyCall(int k, double drift) {
    const double burstStart = double(k / 4 * 4) * kPeriod * (1.0 - drift);
    const double jitter = 300e3 * std::sin(double(k) * 1.7);
    return 1000000000LL + int64_t(burstStart + (k % 4) * 50e3 + jitter);
}

TEST(DelayLockedLoop, BurstsComeOutOnASteadyLineAtTheDevicesRate) {
    engine::DelayLockedLoop clock(kPeriod);
    const double drift = 2e-4;
    double worstRaw = 0.0, worstSmoothed = 0.0;
    double first = 0.0;
    const int settle = 56000;  // five minutes to follow the device's rate
    for (int k = 0; k < settle + 2000; ++k) {
        const double smoothed = double(clock.next(burstyCall(k, drift)));
        if (k == settle) first = smoothed;
        if (k <= settle) continue;
        // The line through the settled point at the device's period.
        const double line = first + (k - settle) * kPeriod * (1.0 - drift);
        worstSmoothed = std::max(worstSmoothed, std::fabs(smoothed - line));
        worstRaw = std::max(worstRaw, std::fabs(double(burstyCall(k, drift)) - line));
    }
    EXPECT_GT(worstRaw, 5e6) << "the calls themselves are this far off, in ns";
    EXPECT_LT(worstSmoothed, 0.25e6) << "the smoothed moments are this far off the line, in ns";
}

// Times as a sound server reports them: its delay estimate drifts by a millisecond a second
// and steps back by 3 ms every three seconds, on top of the bursts. The blocks themselves are
// heard on the nominal line, which loops started seconds apart must keep to.
TEST(DelayLockedLoop, TheServersWanderingDelayDoesNotMoveTheLine) {
    engine::DelayLockedLoop clock(kPeriod);
    const int second = int(engine::DelayLockedLoop::kSettleSeconds * 1e9 / kPeriod);
    double worstRaw = 0.0, worstSmoothed = 0.0;
    double first = 0.0;
    for (int k = 0; k < second + int(11e9 / kPeriod); ++k) {
        const double heard = double(k) * kPeriod;
        const double wander = 1e-3 * std::fmod(heard, 3e9) - 1.5e6;
        const int64_t call = burstyCall(k, 0.0) + int64_t(wander);
        const double smoothed = double(clock.next(call));
        if (k == second) first = smoothed;
        if (k <= second) continue;
        const double line = first + (k - second) * kPeriod;
        worstSmoothed = std::max(worstSmoothed, std::fabs(smoothed - line));
        worstRaw = std::max(worstRaw, std::fabs(double(call) - line));
    }
    EXPECT_GT(worstRaw, 5e6) << "the calls themselves are this far off, in ns";
    EXPECT_LT(worstSmoothed, 0.25e6) << "the smoothed moments are this far off the nominal line over 11 s, in ns";
    EXPECT_EQ(clock.steps(), 0) << "the wander was taken for a step of the device's timing";
}

// A dropout that the server filled with silence: every later block is heard 50 ms later.
// The line follows within a few calls, by the step, and moves no more after it.
TEST(DelayLockedLoop, AStepOfTheDevicesTimingMovesTheLineAtOnce) {
    const double step = 50e6;
    engine::DelayLockedLoop clock(kPeriod);
    const int settled = int(10e9 / kPeriod), after = engine::DelayLockedLoop::kStepCalls + 4;
    double before = 0.0, worst = 0.0;
    for (int k = 0; k < settled + 2000; ++k) {
        const double shift = k >= settled ? step : 0.0;
        const double smoothed = double(clock.next(burstyCall(k, 0.0) + int64_t(shift)));
        if (k == settled - 1) before = smoothed + kPeriod;
        if (k < settled + after) continue;
        worst = std::max(worst, std::fabs(smoothed - (before + step + (k - settled) * kPeriod)));
    }
    EXPECT_EQ(clock.steps(), 1);
    EXPECT_LT(worst, 0.5e6) << "ns off the line moved by the step, from " << after << " calls after it";
}

TEST(DelayLockedLoop, ADropoutStartsItAfresh) {
    engine::DelayLockedLoop clock(kPeriod);
    int64_t t = 1000000000LL;
    for (int k = 0; k < 100; ++k, t += int64_t(kPeriod)) clock.next(t);
    t += 500000000;  // half a second without calls
    EXPECT_EQ(clock.next(t), t);
    EXPECT_NEAR(double(clock.next(t + int64_t(kPeriod))), double(t) + kPeriod, 1e3);
}

}  // namespace
