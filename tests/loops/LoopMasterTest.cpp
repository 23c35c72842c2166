#include <gtest/gtest.h>

#include <cmath>

#include "LoopMaster.h"

namespace {

// A stereo sine of `frames` frames, continuing from frame `from`.
std::vector<float> sine(long from, long frames, double period) {
    std::vector<float> s;
    for (long f = from; f < from + frames; ++f) {
        const float v = static_cast<float>(0.5 * std::sin(2.0 * M_PI * double(f) / period));
        s.push_back(v);
        s.push_back(-v);
    }
    return s;
}

TEST(LoopMaster, FoldsTheTailOntoTheStart) {
    // One loop of 1000 frames and a 300-frame tail of constant 0.25.
    std::vector<float> rendered(2 * 1300, 0.0f);
    for (size_t i = 2 * 1000; i < rendered.size(); ++i) rendered[i] = 0.25f;
    rendered[0] = 1.0f;
    const std::vector<float> loop = LoopMaster::fold(rendered, 0, 1000, 2);
    ASSERT_EQ(loop.size(), 2000u);
    EXPECT_FLOAT_EQ(loop[0], 1.25f);
    EXPECT_FLOAT_EQ(loop[2 * 299 + 1], 0.25f);
    EXPECT_FLOAT_EQ(loop[2 * 300], 0.0f);
}

TEST(LoopMaster, FoldsAnEarlyStartIntoTheEnd) {
    std::vector<float> rendered(2 * 1100, 0.0f);
    for (size_t i = 0; i < 2 * 100; ++i) rendered[i] = 0.5f;  // loop frames -100 .. -1
    const std::vector<float> loop = LoopMaster::fold(rendered, -100, 1000, 2);
    EXPECT_FLOAT_EQ(loop[2 * 899], 0.0f);
    EXPECT_FLOAT_EQ(loop[2 * 900], 0.5f);
    EXPECT_FLOAT_EQ(loop[2 * 999 + 1], 0.5f);
    EXPECT_FLOAT_EQ(loop[0], 0.0f);
}

TEST(LoopMaster, AFoldedSoundThatRingsOnJoinsSmoothly) {
    // A tone that starts early and rings past the end. Folded, the join from the last frame to the
    // first steps no more than the tone's own two overlapping layers do; cut off instead, it would
    // jump by far more.
    const long loopFrames = 4410;
    const double period = 100.3;
    const std::vector<float> rendered = sine(-64, loopFrames + 64 + 900, period);
    const std::vector<float> loop = LoopMaster::fold(rendered, -64, loopFrames, 2);
    const double ownStep = 0.5 * 2.0 * M_PI / period;
    EXPECT_LE(std::fabs(loop[0] - loop[2 * (loopFrames - 1)]), 2.0 * ownStep);
    EXPECT_GT(std::fabs(rendered[2 * 64] - rendered[2 * (64 + loopFrames - 1)]), 3.0 * ownStep);
}

TEST(LoopMaster, GainMeetsTheTargetUnlessThePeakForbids) {
    const std::vector<float> tone = sine(0, 44100, 100.0);  // RMS 0.354 (-9.03 dB), peak 0.5 (-6.02 dB)
    struct Case {
        double target, ceiling, gain;
    } cases[] = {
        {-20.0, -1.0, -10.97},  // the target rules
        {-3.0, -1.0, 5.02},     // the ceiling rules
    };
    for (const Case& c : cases) EXPECT_NEAR(LoopMaster::gainDb(tone, c.target, c.ceiling), c.gain, 0.02);
    EXPECT_EQ(LoopMaster::gainDb(std::vector<float>(10, 0.0f), -20.0, -1.0), 0.0);
}

TEST(LoopMaster, RoundsTo16BitsAndMeasuresWhatItWrites) {
    LoopMaster::Levels levels{};
    const std::vector<std::int16_t> pcm = LoopMaster::toPcm16({0.5f, -0.5f, 1.5f, -1.5f}, 0.0, levels);
    EXPECT_EQ(pcm, (std::vector<std::int16_t>{16384, -16384, 32767, -32768}));
    EXPECT_NEAR(levels.peakDb, 0.0, 0.001);
}

}  // namespace
