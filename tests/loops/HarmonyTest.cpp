#include <gtest/gtest.h>

#include "Harmony.h"

namespace {

TEST(LoopHarmony, TheProgressionIsDiatonicToGMajor) {
    const int roots[Harmony::bars] = {7, 4, 9, 2, 7, 4, 0, 2};  // G Em Am D G Em C D
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        EXPECT_EQ(Harmony::chordAt(bar).root, roots[bar]);
        for (int pc : Harmony::chordAt(bar).tones) EXPECT_TRUE(Harmony::inKey(60 + pc)) << "bar " << bar + 1;
    }
    EXPECT_EQ(Harmony::chordAt(8).root, Harmony::chordAt(0).root);
    EXPECT_EQ(Harmony::chordAt(-1).root, Harmony::chordAt(7).root);
}

TEST(LoopHarmony, KeysAndSteps) {
    struct Case {
        int from, steps, to;
    } cases[] = {
        {67, 1, 69}, {67, -1, 66}, {66, 1, 67}, {59, 1, 60}, {60, -1, 59}, {55, 7, 67}, {67, -7, 55}, {62, 0, 62},
    };
    for (const Case& c : cases) EXPECT_EQ(Harmony::step(c.from, c.steps), c.to) << c.from << " by " << c.steps;
    EXPECT_FALSE(Harmony::inKey(65));  // F natural
    EXPECT_TRUE(Harmony::inKey(66));   // F sharp
}

TEST(LoopHarmony, NearestAndTones) {
    EXPECT_EQ(Harmony::nearest(7, 33), 31);  // G below A1
    EXPECT_EQ(Harmony::nearest(2, 33), 38);  // D above it
    EXPECT_EQ(Harmony::nearest(9, 33), 33);
    EXPECT_EQ(Harmony::nearest(0, 30), 24);  // a tie of 6 takes the lower
    EXPECT_EQ(Harmony::tone(3, 1, 64), 66);  // D7's third, F#
    EXPECT_EQ(Harmony::tone(3, 3, 60), 60);  // and its seventh, C
}

TEST(LoopHarmony, CloseVoicingsSitJustBelowTheTop) {
    EXPECT_EQ(Harmony::closeVoicing(0, 3, 72), (std::vector<int>{62, 67, 71}));      // G: D G B
    EXPECT_EQ(Harmony::closeVoicing(2, 3, 72), (std::vector<int>{64, 69, 72}));      // Am: E A C
    EXPECT_EQ(Harmony::closeVoicing(7, 4, 72), (std::vector<int>{62, 66, 69, 72}));  // D7: D F# A C
}

}  // namespace
