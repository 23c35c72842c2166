// The device's clock: callbacks that a sound server hands out in bursts come out on a steady
// line, at the device's own (slightly off) rate once followed for a while; the wander of the
// times a server reports does not move the line; a step of the device's timing moves it at
// once; after a long silence it goes on from the call that ends it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BlockClock.h"

namespace {

constexpr double kPeriod = 1e9 * 256 / 48000;  // 5.33 ms

// Callback k of a device running `drift` fast, in bursts of four every four periods, each
// call of a burst 50 µs after the last, plus up to ±0.3 ms of jitter.
int64_t burstyCall(int k, double drift) {
    const double burstStart = double(k / 4 * 4) * kPeriod * (1.0 - drift);
    const double jitter = 300e3 * std::sin(double(k) * 1.7);
    return 1000000000LL + int64_t(burstStart + (k % 4) * 50e3 + jitter);
}

TEST(BlockClock, BurstsComeOutOnASteadyLineAtTheDevicesRate) {
    engine::BlockClock clock(kPeriod);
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
// heard on the nominal line, which loops started seconds apart must keep to. A line fitted
// to calls that follow one tooth of the saw takes its slope for the device's rate: the line
// holds once it has seen a few of them (10 s).
TEST(BlockClock, TheServersWanderingDelayDoesNotMoveTheLine) {
    engine::BlockClock clock(kPeriod);
    const int second = int(10e9 / kPeriod);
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
TEST(BlockClock, AStepOfTheDevicesTimingMovesTheLineAtOnce) {
    const double step = 50e6;
    engine::BlockClock clock(kPeriod);
    const int settled = int(10e9 / kPeriod), after = engine::BlockClock::kStepCalls + 4;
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

TEST(BlockClock, ALongSilenceMovesTheLineToTheCallAfterIt) {
    engine::BlockClock clock(kPeriod);
    int64_t t = 1000000000LL;
    for (int k = 0; k < 100; ++k, t += int64_t(kPeriod)) clock.next(t);
    t += 500000000;  // half a second without calls
    EXPECT_EQ(clock.next(t), t);
    EXPECT_NEAR(double(clock.next(t + int64_t(kPeriod))), double(t) + kPeriod, 1e3);
}

// A PulseAudio server's callbacks as recorded: its reported delay strays from the blocks'
// steady line by up to 2 ms for seconds at a time; on the busy machine the stream twice ran
// dry and the server took two seconds to call again (and it waited before its first call). Within each stretch between such
// silences, every two moments 2 to 60 s apart lie on the device's own line to within the
// limit of each other (the line itself is not known: it is fitted to the stretch, leaving out
// the reports that stray), from 3 s after the stretch begins: the server's first reports
// after a start stray most.
struct Recording {
    const char* file;
    int rate;
    size_t silences;
    double limitNs;
};

class BlockClockRecorded : public ::testing::TestWithParam<Recording> {};

TEST_P(BlockClockRecorded, TheServersReportedTimesComeOutOnTheDevicesLine) {
    const Recording& recording = GetParam();
    std::ifstream in(std::string(KITCHEN_TEST_DATA "/") + recording.file);
    ASSERT_TRUE(in) << "no recorded block times in " << recording.file;
    std::vector<double> fed;
    std::vector<size_t> stretches = {0};
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double call = 0, delay = 0;
        fields >> call >> delay;
        // As the output feeds it: when the block is heard, less the stream's usual latency.
        const double at = 1e9 + (call + delay) * 1e3;
        if (!fed.empty() && at - fed.back() > 100e6) stretches.push_back(fed.size());
        fed.push_back(at);
    }
    ASSERT_EQ(stretches.size(), recording.silences + 1) << "the recording's stretches between the long silences";
    stretches.push_back(fed.size());
    const double period = 1e9 * 256 / recording.rate;
    engine::BlockClock clock(period);
    std::vector<double> out;
    for (double at : fed) out.push_back(double(clock.next(int64_t(at))));

    const size_t settle = size_t(3e9 / period), apart = size_t(2e9 / period), within = size_t(60e9 / period);
    double worst = 0.0;
    size_t worstStretch = 0;
    for (size_t s = 0; s + 1 < stretches.size(); ++s) {
        const size_t from = stretches[s], to = stretches[s + 1];
        // The device's line through the stretch: least squares, then again without what strays.
        double a = 0.0, b = 0.0;
        for (int pass = 0; pass < 3; ++pass) {
            double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (size_t i = from; i < to; ++i) {
                const double x = double(i - from), y = fed[i] - fed[from];
                if (pass > 0 && std::fabs(y - (a + b * x)) > 0.5e6) continue;
                n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
            }
            b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            a = (sy - b * sx) / n;
        }
        auto error = [&](size_t i) { return out[i] - (fed[from] + a + b * double(i - from)); };
        for (size_t i = from + settle; i < to; i += 10)
            for (size_t j = i + apart; j < to && j < i + within; j += 10) {
                const double off = std::fabs(error(j) - error(i));
                if (off > worst) worst = off, worstStretch = s;
            }
    }
    EXPECT_GE(clock.steps(), int(recording.silences)) << "the long silences were not followed";
    EXPECT_LT(worst, recording.limitNs) << "ns between two moments of stretch " << worstStretch
                                        << " off the device's line, in " << recording.file;
}

INSTANTIATE_TEST_SUITE_P(PulseAudio, BlockClockRecorded,
                         ::testing::Values(Recording{"pulse-block-times-48000.txt", 48000, 0, 0.5e6},
                                           Recording{"pulse-block-times-44100-busy.txt", 44100, 3, 0.9e6}),
                         [](const ::testing::TestParamInfo<Recording>& info) {
                             return info.param.silences ? std::string("Busy") : std::string("Quiet");
                         });

}  // namespace
