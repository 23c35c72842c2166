#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "ofUtils.h"
#include "ofxOscMessage.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

ofxOscMessage oneOfEach() {
    ofxOscMessage m;
    m.setAddress("/x");
    m.addIntArg(7);
    m.addFloatArg(-2.75f);
    m.addStringArg("set");
    return m;
}

// The getters' lines are said at most once a second: each test starts a second of its own
// on the frozen clock, with nothing held back from the tests before.
struct ofxOscMessageLines : ::testing::Test {
    void SetUp() override {
        now += 10000;
        ofSetElapsedTimeMillisForTesting(now);
        CaptureStdout();
        CaptureStderr();
        ofxOscMessage::sayHeldBackLines(true);
        GetCapturedStderr();
        GetCapturedStdout();
    }
    void TearDown() override { ofSetElapsedTimeMillisForTesting(-1); }
    void nextSecond() { ofSetElapsedTimeMillisForTesting(now += 1000); }
    static long now;
};
long ofxOscMessageLines::now = 0;

// What a getter said: "" (nothing), "warning" (a warning on standard output) or "error" (an
// error on standard error); anything else as it stands.
template <typename F>
std::string kindOfLine(F read) {
    CaptureStdout();
    CaptureStderr();
    read();
    const std::string err = GetCapturedStderr(), out = GetCapturedStdout();
    if (out.empty() && err.empty()) return "";
    if (err.empty() && out.rfind("OF: WARNING: ofxOscMessage::", 0) == 0) return "warning";
    if (out.empty() && err.rfind("OF: ERROR: ofxOscMessage::", 0) == 0) return "error";
    return out + err;
}

}  // namespace

TEST_F(ofxOscMessageLines, GettersConvertAndReport) {
    const ofxOscMessage m = oneOfEach();
    struct Case {
        int index;
        int32_t asInt;
        float asFloat;
        const char* asString;
        const char* intLine;
        const char* floatLine;
        const char* stringLine;
    };
    const Case cases[] = {
        {0, 7, 7.0f, "7", "", "warning", "warning"},
        {1, -2, -2.75f, "-2.75", "warning", "", "warning"},  // truncated toward zero
        {2, 0, 0.0f, "set", "error", "error", ""},
        {3, 0, 0.0f, "", "error", "error", "error"},  // past the end
        {-1, 0, 0.0f, "", "error", "error", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        nextSecond();
        EXPECT_EQ(kindOfLine([&] { EXPECT_EQ(m.getArgAsInt32(c.index), c.asInt); }), c.intLine);
        nextSecond();
        EXPECT_EQ(kindOfLine([&] { EXPECT_EQ(m.getArgAsFloat(c.index), c.asFloat); }), c.floatLine);
        nextSecond();
        EXPECT_EQ(kindOfLine([&] { EXPECT_EQ(m.getArgAsString(c.index), c.asString); }), c.stringLine);
    }
}

// A tracker's short messages, a hundred a second: each kind is said once in its second, the
// others are counted, and the count is said once the second is over.
TEST_F(ofxOscMessageLines, EachKindIsSaidOnceASecondAndTheRestCounted) {
    ofxOscMessage m;
    m.setAddress("/tuio/2Dcur");
    m.addStringArg("set");
    m.addFloatArg(3.5f);
    CaptureStdout();
    CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        m.getArgAsInt32(1);  // a float, truncated
        m.getArgAsFloat(2);  // missing
        m.getArgAsInt32(5);  // missing too: the same kind
    }
    ofxOscMessage::sayHeldBackLines();  // the second is not over: nothing yet
    std::string out = GetCapturedStdout(), err = GetCapturedStderr();
    EXPECT_EQ(out, "OF: WARNING: ofxOscMessage::getArgAsInt32: argument 1 of \"/tuio/2Dcur\" is a float, truncated\n");
    EXPECT_EQ(err, "OF: ERROR: ofxOscMessage::getArgAsFloat: no argument 2 in \"/tuio/2Dcur\", which has 2\n");

    nextSecond();
    CaptureStdout();
    CaptureStderr();
    ofxOscMessage::sayHeldBackLines();
    out = GetCapturedStdout();
    err = GetCapturedStderr();
    EXPECT_EQ(out, "OF: WARNING: ofxOscMessage::getArgAsInt32: 99 more floats truncated\n");
    EXPECT_EQ(err, "OF: ERROR: ofxOscMessage: 199 more reads of arguments that are not there\n");
}

TEST(ofxOscMessage, FloatsOutsideTheIntRangeSaturate) {
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {
        {2.99f, 2},
        {-2.99f, -2},
        {NAN, 0},
        {INFINITY, INT_MAX},
        {-INFINITY, INT_MIN},
        {1e20f, INT_MAX},
        {-1e20f, INT_MIN},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
    };
    for (const Case& c : cases) {
        ofxOscMessage m;
        m.addFloatArg(c.in);
        CaptureStdout();
        EXPECT_EQ(m.getArgAsInt32(0), c.out) << c.in;
        GetCapturedStdout();
    }
}

TEST(ofxOscMessage, TypesAndClear) {
    ofxOscMessage m = oneOfEach();
    EXPECT_EQ(m.getNumArgs(), 3);
    EXPECT_EQ(m.getArgType(0), OFXOSC_TYPE_INT32);
    EXPECT_EQ(m.getArgType(1), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(m.getArgType(2), OFXOSC_TYPE_STRING);
    EXPECT_EQ(m.getArgType(3), OFXOSC_TYPE_NONE);
    m.clear();
    EXPECT_EQ(m.getAddress(), "");
    EXPECT_EQ(m.getNumArgs(), 0);
}
