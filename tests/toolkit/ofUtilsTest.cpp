/*
 * Unit tests for the toolkit's utility functions: how data paths are resolved, the elapsed-time
 * clock, local time, seeded random numbers, distance, window point conversion and number
 * formatting. Tests that change global toolkit state put it back afterwards. The data path root is
 * restored by a fixture, the window size is restored at the end of its test, and the frozen clock
 * is released with -1. This keeps later tests from seeing the changed values.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <set>
#include <string>

#include "ofAppRunner.h"
#include "ofUtils.h"

namespace {

// The root is copied when the fixture is built, before the test body runs, and TearDown puts it
// back whatever the cases set it to.
struct ToolkitDataPath : ::testing::Test {
    std::string saved = ofGetDataPathRoot();
    void TearDown() override { ofSetDataPathRoot(saved); }
};

// The cases check several rules. A root gets exactly one slash whether or not it ends in one. An
// absolute name comes back unchanged. An empty name yields the root itself. A relative root stays
// relative when the second argument is false.
TEST_F(ToolkitDataPath, RelativeNamesGoUnderTheRootAndAbsoluteOnesStay) {
    struct Case {
        std::string root, name, expected;
    } cases[] = {
        {"/opt/kitchen/bin/data/", "images/orvan_logo.png", "/opt/kitchen/bin/data/images/orvan_logo.png"},
        {"/opt/kitchen/bin/data", "sound/Funk_Bass.aif", "/opt/kitchen/bin/data/sound/Funk_Bass.aif"},
        {"/opt/kitchen/bin/data/", "/tmp/elsewhere.png", "/tmp/elsewhere.png"},
        {"/opt/kitchen/bin/data/", "", "/opt/kitchen/bin/data/"},
        {"data/", "a.png", "data/a.png"},
    };
    for (const Case& c : cases) {
        ofSetDataPathRoot(c.root);
        EXPECT_EQ(ofToDataPath(c.name, false), c.expected) << c.root << " + " << c.name;
    }
}

TEST_F(ToolkitDataPath, MakeAbsolutePutsTheWorkingFolderInFrontOfARelativeRoot) {
    char cwd[4096];
    // getcwd returns nullptr when it fails, for example when the path does not fit in 4096 bytes.
    // The ASSERT then stops the test.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ofSetDataPathRoot("data/");
    // With the working folder /home/u, the relative root "data/" gives "/home/u/data/a.png". The
    // absolute root below is used as it is.
    EXPECT_EQ(ofToDataPath("a.png", true), std::string(cwd) + "/data/a.png");
    ofSetDataPathRoot("/srv/data/");
    EXPECT_EQ(ofToDataPath("a.png", true), "/srv/data/a.png");
}

TEST(ToolkitClock, CanBeFrozenForTestsAndRunsAgainAfter) {
    // A frozen 123456 ms must read back as 123.456 seconds in the float form.
    ofSetElapsedTimeMillisForTesting(123456);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 123456u);
    EXPECT_FLOAT_EQ(ofGetElapsedTimef(), 123.456f);
    // The checks that follow rely on -1 releasing the frozen value, since they need a live clock
    // that starts near zero after the reset.
    ofSetElapsedTimeMillisForTesting(-1);
    ofResetElapsedTimeCounter();
    unsigned long t = ofGetElapsedTimeMillis();
    EXPECT_LT(t, 1000u);
    // 20000 µs is 20 ms, so the reading must have grown by at least 20.
    usleep(20000);
    EXPECT_GE(ofGetElapsedTimeMillis(), t + 20);
}

TEST(ToolkitLocalTime, PartsAgreeWithTheClock) {
    // Read twice around the toolkit's calls so a change of second in between shows.
    for (int attempt = 0; attempt < 3; attempt++) {
        // If time() differs before and after the toolkit's six calls, those parts may mix two
        // seconds. The test then retries, up to three attempts.
        std::time_t before = std::time(nullptr);
        int y = ofGetYear(), mo = ofGetMonth(), d = ofGetDay(), h = ofGetHours(), mi = ofGetMinutes(),
            s = ofGetSeconds();
        if (std::time(nullptr) != before) continue;
        std::tm now{};
        // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 below.
        localtime_r(&before, &now);
        EXPECT_EQ(y, now.tm_year + 1900);
        EXPECT_EQ(mo, now.tm_mon + 1);
        EXPECT_EQ(d, now.tm_mday);
        EXPECT_EQ(h, now.tm_hour);
        EXPECT_EQ(mi, now.tm_min);
        EXPECT_EQ(s, now.tm_sec);
        return;
    }
    FAIL() << "the clock kept changing second";
}

TEST(ToolkitRandom, UniformFloatsLieInTheUnitRangeAndFollowTheSeed) {
    ofSeedRandom(42);
    std::set<float> seen;
    float low = 1, high = 0;
    // 100000 draws must stay in [0, 1) and reach near both ends. More than 90000 distinct values
    // rules out a generator with only a few outputs.
    for (int i = 0; i < 100000; i++) {
        float r = ofRandomuf();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        low = std::min(low, r);
        high = std::max(high, r);
        seen.insert(r);
    }
    EXPECT_LT(low, 0.001f);
    EXPECT_GT(high, 0.999f);
    EXPECT_GT(seen.size(), 90000u);
    // Reseeding with the same seed must replay the same first value.
    ofSeedRandom(42);
    float first = ofRandomuf();
    ofSeedRandom(42);
    EXPECT_EQ(ofRandomuf(), first);
    for (int i = 0; i < 1000; i++) {
        // The range is half-open here too: -2 may appear, 3 must not.
        float r = ofRandom(-2, 3);
        ASSERT_GE(r, -2.0f);
        ASSERT_LT(r, 3.0f);
    }
}

TEST(ToolkitDistance, IsThePlanesWhicheverWayRound) {
    struct Case {
        float x1, y1, x2, y2, expected;
    } cases[] = {
        {0, 0, 3, 4, 5}, {3, 4, 0, 0, 5}, {-1, 2, -1, 2, 0}, {10, -2, 4, 6, 10}, {0.25f, 0, 0, 0, 0.25f},
    };
    // The cases use a 3-4-5 triangle in both directions and a point to itself, which gives 0.
    // (10,-2) to (4,6) has dx 6 and dy 8, which gives 10.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ofDist(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << ", " << c.y1 << " to " << c.x2 << ", " << c.y2;
}

TEST(ToolkitWindowPoints, PixelsAndFractionsOfTheWindowTurnIntoEachOther) {
    // The real size is saved so it can be restored at the end of the test.
    const int w = ofGetWidth(), h = ofGetHeight();
    ofSetWindowSizeForTesting(1024, 768);
    struct Case {
        float px, py, nx, ny;
    } cases[] = {
        {0, 0, 0, 0}, {512, 384, 0.5f, 0.5f}, {1024, 192, 1, 0.25f}, {-256, 1536, -0.25f, 2}, {768, 768, 0.75f, 1},
    };
    // The comparison is exact and also requires z to be 0.
    auto same = [](ofVec3f a, float x, float y) { return a.x == x && a.y == y && a.z == 0; };
    for (const Case& c : cases) {
        // At 1024x768, (512,384) maps to (0.5,0.5). Points outside the window scale the same way:
        // -256 becomes -0.25 and 1536 becomes 2.
        EXPECT_TRUE(same(ofNormalisedPoint(c.px, c.py), c.nx, c.ny)) << c.px << ", " << c.py;
        EXPECT_TRUE(same(ofPixelPoint(c.nx, c.ny), c.px, c.py)) << c.nx << ", " << c.ny;
        // Already in the form asked for: as it is.
        EXPECT_TRUE(same(ofNormalisedPoint(c.nx, c.ny, false), c.nx, c.ny));
        EXPECT_TRUE(same(ofPixelPoint(c.px, c.py, false), c.px, c.py));
    }
    ofSetWindowSizeForTesting(w, h);
}

// 0.5f must print as "0.5", with no trailing zeros.
TEST(ToolkitToString, WritesDecimalNumbers) {
    EXPECT_EQ(ofToString(2012), "2012");
    EXPECT_EQ(ofToString(7), "7");
    EXPECT_EQ(ofToString(-3), "-3");
    EXPECT_EQ(ofToString(0.5f), "0.5");
}

}  // namespace
