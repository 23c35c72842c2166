/*
 * Tests ofLogThrottle, which prints the first line of a kind and counts the further ones within a
 * second, printing the count with its own format when a line comes after the second or when
 * sayHeldBack is called. The fixture sets the elapsed time for each step with
 * ofSetElapsedTimeMillisForTesting, and TearDown calls it with -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "ofLogThrottle.h"
#include "ofUtils.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

struct ToolkitLogThrottle : ::testing::Test {
    void TearDown() override { ofSetElapsedTimeMillisForTesting(-1); }

    // Sets the clock to `at` milliseconds, then returns what f printed to standard output.
    template <typename F>
    std::string said(long at, F f) {
        ofSetElapsedTimeMillisForTesting(at);
        CaptureStdout();
        f();
        return GetCapturedStdout();
    }
};

TEST_F(ToolkitLogThrottle, SaysTheFirstLineOfASecondAndCountsTheRest) {
    ofLogThrottle kind(OF_LOG_WARNING, "%zu more like it");
    EXPECT_EQ(said(5000,
                   [&] {
                       kind.log("line %d", 1);
                       kind.log("line %d", 2);
                       kind.log("line %d", 3);
                   }),
              "OF: WARNING: line 1\n");
    EXPECT_EQ(said(5999, [&] { kind.log("line %d", 4); }), "");
    EXPECT_EQ(said(6000, [&] { kind.log("line %d", 5); }), "OF: WARNING: 3 more like it\nOF: WARNING: line 5\n");
    EXPECT_EQ(said(6100, [&] { kind.log("line %d", 6); }), "");
    // Without an argument, sayHeldBack waits for the second begun at 6000 to end.
    EXPECT_EQ(said(6200, [&] { kind.sayHeldBack(); }), "") << "the second is not over";
    EXPECT_EQ(said(7000, [&] { kind.sayHeldBack(); }), "OF: WARNING: 1 more like it\n");
    // Forced, but the count of 1 was already said at 7000, so there is nothing left to say.
    EXPECT_EQ(said(7000, [&] { kind.sayHeldBack(true); }), "") << "nothing is held back";
    EXPECT_EQ(said(7100, [&] { kind.log("line %d", 7); }), "OF: WARNING: line 7\n");
    EXPECT_EQ(said(7200, [&] { kind.log("line %d", 8); }), "");
    EXPECT_EQ(said(7300, [&] { kind.sayHeldBack(true); }), "OF: WARNING: 1 more like it\n") << "an owner that stops";
}

TEST_F(ToolkitLogThrottle, KindsAreThrottledApartAndErrorsGoToStandardError) {
    ofLogThrottle first(OF_LOG_ERROR, "%zu more firsts"), second(OF_LOG_ERROR, "%zu more seconds");
    ofSetElapsedTimeMillisForTesting(100);
    CaptureStderr();
    first.log("first");
    second.log("second");
    // The second "first" is counted only for its own object; "second" was printed apart.
    first.log("first");
    first.sayHeldBack(true);
    EXPECT_EQ(GetCapturedStderr(), "OF: ERROR: first\nOF: ERROR: second\nOF: ERROR: 1 more firsts\n");
}

// The toolkit restarts its clock when the program starts, and tests set it where they like.
TEST_F(ToolkitLogThrottle, AClockThatWentBackEndsTheSecond) {
    ofLogThrottle kind(OF_LOG_WARNING, "%zu more");
    EXPECT_EQ(said(90000, [&] { kind.log("a"); }), "OF: WARNING: a\n");
    // 10 is earlier than 90000, and the earlier second is treated as ended rather than still
    // running, so "b" is printed.
    EXPECT_EQ(said(10, [&] { kind.log("b"); }), "OF: WARNING: b\n");
}

}  // namespace
