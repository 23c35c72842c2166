// The device's clock: callbacks that a sound server hands out in bursts come out on a steady
// line, at the device's own (slightly off) rate, and a dropout starts the line afresh.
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
    const int settle = 2000;  // about 10 s to lock
    for (int k = 0; k < 4000; ++k) {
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

TEST(DelayLockedLoop, ADropoutStartsItAfresh) {
    engine::DelayLockedLoop clock(kPeriod);
    int64_t t = 1000000000LL;
    for (int k = 0; k < 100; ++k, t += int64_t(kPeriod)) clock.next(t);
    t += 500000000;  // half a second without calls
    EXPECT_EQ(clock.next(t), t);
    EXPECT_NEAR(double(clock.next(t + int64_t(kPeriod))), double(t) + kPeriod, 1e3);
}

}  // namespace
