// The cookable loop without sound: construction, the beat counter and the beat-repeat,
// drag and the low-pass star.
#include <gtest/gtest.h>

#include <cmath>

#include "PotTestSupport.h"

using namespace pottest;
using MirelHelpers::LOOP_BASS;
using MirelHelpers::LOOP_DRUMS;
using MirelHelpers::LOOP_LEAD;

namespace {

const double kPi = 3.14159265358979323846;

class CookableNodeTest : public KitchenFixture {};

// Counts n beats.
void count(ofxCookableNode& loop, int n) {
    for (int i = 0; i < n; ++i) loop.incrementCurrLoopBeat();
}

TEST_F(CookableNodeTest, ConstructionTakesTheRadiusAtTheNextPlacement) {
    ofxCookableNode loop(ofColor(0, 255, 0), 60, -1, "", true, LOOP_DRUMS, -1);
    EXPECT_EQ(loop.loopType, LOOP_DRUMS);
    EXPECT_EQ(loop.color, ofColor(0, 255, 0));
    EXPECT_EQ(loop.getRadius(), 60);
    EXPECT_EQ(loop.beats, -1);
    EXPECT_EQ(loop.fileName, "");
    EXPECT_EQ(loop.lowpass, 0.0f);
    EXPECT_EQ(loop.loopBeats, 0u);
    EXPECT_EQ(loop.currLoopBeat, 0u);
    EXPECT_EQ(loop.loopStartBeat, 0u);
    EXPECT_EQ(loop.loopStartPosition, 0.0f);
    ASSERT_EQ(loop.vertices.size(), 4u);
    EXPECT_NEAR(loop.vertices[3].x, 20, 1e-4);  // still the node's own radius
    loop.setOrigin(ofVec3f(100, 100, 0), true);
    EXPECT_NEAR(loop.vertices[3].x, 60, 1e-4);
}

TEST_F(CookableNodeTest, CountsModuloItsLength) {
    ofxCookableNode loop = loopAt(LOOP_BASS, 0, 0);
    count(loop, 31);
    EXPECT_EQ(loop.currLoopBeat, 31u);
    count(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 0u);
    count(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 1u);
}

TEST_F(CookableNodeTest, NoLengthNoCount) {
    for (int beats : {0, -1}) {
        ofxCookableNode loop = loopAt(LOOP_BASS, 0, 0);
        loop.beats = beats;
        loop.setLoopBeats(1);
        count(loop, 3);
        EXPECT_EQ(loop.currLoopBeat, 0u) << beats;
    }
}

// The counter after each counted beat, from a repeat set at some count.
struct RepeatCase {
    const char* what;
    unsigned startCount;          // counted up to here before the repeat is set
    unsigned repeat;
    std::vector<unsigned> after;  // currLoopBeat after each further beat
};

TEST_F(CookableNodeTest, BeatRepeatJumpsBackEveryNCountedBeats) {
    const RepeatCase cases[] = {
        {"4 from 5", 5, 4, {6, 7, 8, 5, 6, 7, 8, 5}},
        {"1 from 3", 3, 1, {3, 3, 3}},
        {"4 from 30 wraps", 30, 4, {31, 0, 1, 30, 31, 0, 1, 30}},
        {"8 from 24 jumps at 0", 24, 8, {25, 26, 27, 28, 29, 30, 31, 24}},
    };
    for (const RepeatCase& c : cases) {
        ofxCookableNode loop = loopAt(LOOP_DRUMS, 0, 0);
        count(loop, (int)c.startCount);
        loop.setLoopBeats(c.repeat);
        EXPECT_EQ(loop.loopStartBeat, c.startCount) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i) {
            loop.incrementCurrLoopBeat();
            EXPECT_EQ(loop.currLoopBeat, c.after[i]) << c.what << ", beat " << i;
        }
    }
}

TEST_F(CookableNodeTest, SettingTheSameRepeatAgainTakesNothingNew) {
    ofxCookableNode loop = loopAt(LOOP_DRUMS, 0, 0);
    count(loop, 5);
    loop.setLoopBeats(4);
    count(loop, 2);
    loop.setLoopBeats(4);  // at 7: still from 5
    EXPECT_EQ(loop.loopStartBeat, 5u);
    count(loop, 2);
    EXPECT_EQ(loop.currLoopBeat, 5u);
}

TEST_F(CookableNodeTest, ANewLengthRestartsTheRepeatFromThatCount) {
    ofxCookableNode loop = loopAt(LOOP_DRUMS, 0, 0);
    count(loop, 1);
    loop.setLoopBeats(4);
    count(loop, 3);  // 2, 3, 4
    loop.setLoopBeats(2);
    EXPECT_EQ(loop.loopStartBeat, 4u);
    count(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 5u);  // the old repeat would have jumped here
    count(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 4u);
    loop.setLoopBeats(0);
    count(loop, 4);
    EXPECT_EQ(loop.currLoopBeat, 8u);
}

TEST_F(CookableNodeTest, DragPlacesTheLoopAtItsRememberedCentrePlusTheOffset) {
    ofxCookableNode loop = loopAt(LOOP_LEAD, 50, 60);
    loop.setOriginInit(ofVec3f(300, 200, 0), true);
    loop.drag(ofVec3f(100, 0, 0));
    EXPECT_EQ(loop.getOrigin(), ofVec3f(400, 200, 0));
    loop.drag(ofVec3f(-20, 5, 0));
    EXPECT_EQ(loop.getOrigin(), ofVec3f(280, 205, 0));
    EXPECT_NEAR(loop.vertices[5].x, 60, 1e-4);  // corners rebuilt at the radius
}

// The star's vertex i lies at angle i * pi / 8, the even ones at the inner radius.
TEST_F(CookableNodeTest, LowpassStarVertices) {
    struct Case { float lowpass; float inner; };
    const Case cases[] = {{0.5f, 18}, {0.0f, 36}, {1.0f, 0}, {1.5f, -18}};
    for (const Case& c : cases) {
        recorder.commands.clear();
        ofxCookableNode loop = loopAt(LOOP_DRUMS, 300, 200, 60, ofColor(171, 0, 171));
        loop.lowpass = c.lowpass;
        loop.drawLowpass();
        ASSERT_EQ(recorder.commands.size(), 1u);
        const Command& star = recorder.commands[0];
        EXPECT_EQ(star.kind, ofRecordingRenderer::SHAPE);
        EXPECT_FALSE(star.close);
        EXPECT_TRUE(star.style.fill);
        EXPECT_EQ(star.style.lineWidth, 4);
        EXPECT_EQ(star.style.color, ofColor(171, 0, 171, 255));
        ASSERT_EQ(star.points.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            const float r = i % 2 == 0 ? c.inner : 36.0f;
            const double a = i * kPi / 8;
            EXPECT_NEAR(star.points[i].x, 300 + r * std::cos(a), 1e-3) << c.lowpass << " vertex " << i;
            EXPECT_NEAR(star.points[i].y, 200 + r * std::sin(a), 1e-3) << c.lowpass << " vertex " << i;
        }
    }
}

TEST_F(CookableNodeTest, LoopDrawsAsTheMenuNodeOfItsType) {
    ofxCookableNode loop = loopAt(LOOP_BASS, 300, 200, 40, ofColor(0, 0, 255));
    loop.draw();
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0].points.size(), 5u);
    EXPECT_EQ(recorder.commands[0].style.color, ofColor(0, 0, 255, 75));
}

}  // namespace
