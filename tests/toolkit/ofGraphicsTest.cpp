/*
 * Tests the drawing calls against an ofRecordingRenderer, which keeps each drawing call as a
 * Command holding its kind, points, sizes and a copy of the style in force at that call. The
 * fixture resets the global style and installs the recorder before each test, then removes the
 * renderer and resets the style afterwards, because both are program-wide and would otherwise
 * carry into the next test. Each test draws, then reads the recorded commands back.
 */
#include <gtest/gtest.h>

#include "ofGraphics.h"
#include "ofRenderer.h"

namespace {

using Kind = ofRecordingRenderer::Kind;

struct ToolkitGraphics : ::testing::Test {
    ofRecordingRenderer recorder;
    void SetUp() override {
        ofResetStyle();
        ofSetRenderer(&recorder);
    }
    void TearDown() override {
        ofSetRenderer(nullptr);
        ofResetStyle();
    }
    // The latest command; it is back() on a vector, so tests call it only after something was
    // drawn.
    const ofRecordingRenderer::Command& last() { return recorder.commands.back(); }
};

TEST_F(ToolkitGraphics, ANewProgramDrawsFilledOpaqueWhiteOnePixelLines) {
    ofCircle(1, 2, 3);
    const ofDrawStyle& s = last().style;
    EXPECT_EQ(s.color, ofColor(255, 255, 255, 255));
    EXPECT_TRUE(s.fill);
    EXPECT_EQ(s.lineWidth, 1);
    EXPECT_FALSE(s.alphaBlending);
    EXPECT_FALSE(s.smoothing);
    EXPECT_TRUE(ofGetUsingArbTex());
}

// Alpha is clamped to 0..255: 300 becomes 255 and -5 becomes 0; one number sets a grey, e.g. 185
// gives (185, 185, 185, 255); an alpha passed beside an ofColor replaces the colour's own, e.g.
// 127 over 4; 0xFF8001 splits into 255, 128, 1.
TEST_F(ToolkitGraphics, ColoursAreCapturedWithAlphaLimitedTo255) {
    struct Case {
        void (*set)();
        ofColor expected;
    } cases[] = {
        {[] { ofSetColor(10, 20, 30); }, ofColor(10, 20, 30, 255)},
        {[] { ofSetColor(10, 20, 30, 75); }, ofColor(10, 20, 30, 75)},
        {[] { ofSetColor(10, 20, 30, 300); }, ofColor(10, 20, 30, 255)},
        {[] { ofSetColor(10, 20, 30, -5); }, ofColor(10, 20, 30, 0)},
        {[] { ofSetColor(185); }, ofColor(185, 185, 185, 255)},
        {[] { ofSetColor(ofColor(1, 2, 3, 4)); }, ofColor(1, 2, 3, 4)},
        {[] { ofSetColor(ofColor(1, 2, 3, 4), 127); }, ofColor(1, 2, 3, 127)},
        {[] { ofSetColor(ofColor(1, 2, 3), 510); }, ofColor(1, 2, 3, 255)},
        {[] { ofSetHexColor(0xFF8001); }, ofColor(255, 128, 1, 255)},
    };
    for (const Case& c : cases) {
        c.set();
        // A drawing call is needed for the colour set by the case to appear in a command.
        ofRect(0, 0, 1, 1);
        EXPECT_EQ(last().style.color, c.expected);
    }
}

TEST_F(ToolkitGraphics, StyleIsCapturedPerCall) {
    // Several style settings before one circle, then a partial change before a line: each command
    // must keep the style of its own moment.
    ofNoFill();
    ofSetLineWidth(4);
    ofSetCircleResolution(40);
    ofEnableAlphaBlending();
    ofEnableSmoothing();
    ofCircle(ofVec3f(5, 6, 7), 20);
    ofFill();
    // A line width of 0 is kept as given, not raised to 1.
    ofSetLineWidth(0);
    ofDisableSmoothing();
    ofLine(1, 2, 3, 4);

    ASSERT_EQ(recorder.commands.size(), 2u);
    const auto& circle = recorder.commands[0];
    EXPECT_EQ(circle.kind, Kind::CIRCLE);
    EXPECT_EQ(circle.points[0], ofVec3f(5, 6, 7));
    EXPECT_EQ(circle.radius, 20);
    EXPECT_FALSE(circle.style.fill);
    EXPECT_EQ(circle.style.lineWidth, 4);
    EXPECT_EQ(circle.style.circleResolution, 40);
    EXPECT_TRUE(circle.style.alphaBlending);
    EXPECT_TRUE(circle.style.smoothing);
    const auto& line = recorder.commands[1];
    EXPECT_EQ(line.kind, Kind::LINE);
    EXPECT_EQ(line.points, (std::vector<ofVec3f>{ofVec3f(1, 2), ofVec3f(3, 4)}));
    EXPECT_TRUE(line.style.fill);
    EXPECT_EQ(line.style.lineWidth, 0);
    EXPECT_FALSE(line.style.smoothing);
    // Alpha blending was never turned off, so it stays on for the line: only the settings changed
    // in between differ.
    EXPECT_TRUE(line.style.alphaBlending);
}

TEST_F(ToolkitGraphics, ACircleNeedsThreeSegmentsAtLeast) {
    // A resolution of 1 is raised to 3, the least that still encloses an area.
    ofSetCircleResolution(1);
    ofCircle(0, 0, 1);
    EXPECT_EQ(last().style.circleResolution, 3);
}

TEST_F(ToolkitGraphics, AShapeIsDrawnOnceWhenEnded) {
    ofBeginShape();
    ofVertex(1, 2);
    ofVertex(ofVec3f(3, 4, 5));
    ofVertex(6, 7);
    // Vertices are gathered until ofEndShape; nothing reaches the renderer before then.
    EXPECT_TRUE(recorder.commands.empty());
    ofEndShape(false);
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(last().kind, Kind::SHAPE);
    EXPECT_EQ(last().points, (std::vector<ofVec3f>{ofVec3f(1, 2), ofVec3f(3, 4, 5), ofVec3f(6, 7)}));
    EXPECT_FALSE(last().close);

    ofBeginShape();
    ofVertex(0, 0);
    ofEndShape(true);
    // One vertex is enough for a shape command, and `close` follows the argument to ofEndShape.
    EXPECT_EQ(last().points.size(), 1u);
    EXPECT_TRUE(last().close);

    // A shape without vertices draws nothing, and the next one starts empty.
    ofBeginShape();
    ofEndShape();
    // The empty shape adds no command, so the count stays at the two shapes above.
    EXPECT_EQ(recorder.commands.size(), 2u);
}

TEST_F(ToolkitGraphics, RectsKeepCornerAndSize) {
    ofRect(10, 20, 30, 40);
    EXPECT_EQ(last().kind, Kind::RECT);
    EXPECT_EQ(last().points[0], ofVec3f(10, 20));
    EXPECT_EQ(last().w, 30);
    EXPECT_EQ(last().h, 40);
}

TEST_F(ToolkitGraphics, ClearingUsesTheBackground) {
    // Each clear records the background in force: the first command's colour is black, and
    // lastClear and ofGetBackground both follow the grey of 12 set later.
    ofBackground(0, 0, 0, 255);
    ofClear();
    ofBackground(12);
    ofClear();
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].kind, Kind::CLEAR);
    EXPECT_EQ(recorder.commands[0].style.color, ofColor(0, 0, 0));
    EXPECT_EQ(recorder.lastClear, ofColor(12, 12, 12));
    EXPECT_EQ(ofGetBackground(), ofColor(12, 12, 12));
}

TEST_F(ToolkitGraphics, WithoutARendererDrawingDoesNothing) {
    // With the renderer removed, drawing and a whole shape neither reach the recorder nor fail.
    ofSetRenderer(nullptr);
    ofCircle(0, 0, 1);
    ofBeginShape();
    ofVertex(0, 0);
    ofEndShape();
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(ToolkitGraphics, PowerOfTwoTexturesStayOnceAskedFor) {
    // The first test shows arbitrary textures on by default; here they are switched off and must
    // read back as off.
    ofDisableArbTex();
    EXPECT_FALSE(ofGetUsingArbTex());
}

}  // namespace
