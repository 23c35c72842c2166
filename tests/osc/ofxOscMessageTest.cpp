#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "ofxOscMessage.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

ofxOscMessage oneOfEach() {
    ofxOscMessage m;
    m.setAddress("/x");
    m.addIntArg(7);
    m.addFloatArg(-2.75f);
    m.addStringArg("set");
    return m;
}

// What a getter printed on standard error: "" (nothing), "warning" or "error".
std::string kindOfLine(const std::string& err) {
    if (err.empty()) return "";
    if (err.find("warning") != std::string::npos) return "warning";
    if (err.find("error") != std::string::npos) return "error";
    return err;
}

}  // namespace

TEST(ofxOscMessage, GettersConvertAndReport) {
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
        CaptureStderr();
        EXPECT_EQ(m.getArgAsInt32(c.index), c.asInt);
        EXPECT_EQ(kindOfLine(GetCapturedStderr()), c.intLine);
        CaptureStderr();
        EXPECT_EQ(m.getArgAsFloat(c.index), c.asFloat);
        EXPECT_EQ(kindOfLine(GetCapturedStderr()), c.floatLine);
        CaptureStderr();
        EXPECT_EQ(m.getArgAsString(c.index), c.asString);
        EXPECT_EQ(kindOfLine(GetCapturedStderr()), c.stringLine);
    }
}

TEST(ofxOscMessage, FloatsOutsideTheIntRangeSaturate) {
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {
        {2.99f, 2},           {-2.99f, -2},          {NAN, 0},
        {INFINITY, INT_MAX},  {-INFINITY, INT_MIN},  {1e20f, INT_MAX},
        {-1e20f, INT_MIN},    {2147483520.0f, 2147483520}, {-2147483648.0f, INT_MIN},
    };
    for (const Case& c : cases) {
        ofxOscMessage m;
        m.addFloatArg(c.in);
        CaptureStderr();
        EXPECT_EQ(m.getArgAsInt32(0), c.out) << c.in;
        GetCapturedStderr();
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
