/*
 * Tests a stovetop, one quadrant of a two-by-two kitchen that holds a pot and a mini map, and the
 * gain its quadrant gets from the kitchen's pan. SetUp fixes a 1024 × 768 window with no app and a
 * reset style. TearDown detaches the renderer so no drawing test leaves a destroyed local recorder
 * installed. The cases trace where pot and map sit at construction, after drags and after resizes.
 * Drags store the pan over the window width in dragNorm, and resizes re-lay each quadrant and
 * reapply that stored pan. Point tests and the recorded drawing follow.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ofMain.h"
#include "ofxStovetop.h"

namespace {

using S = stoveInformation;

class StovetopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetWindowSizeForTesting(1024, 768);
        ofSetAppPtr(nullptr);
        ofResetStyle();
    }
    void TearDown() override { ofSetRenderer(nullptr); }

    static ofxStovetop stoveAt(S::mirelStove stove, ofVec3f origin) { return ofxStovetop(stove, origin, 120); }
    // Origins are indexed by the quadrant's value: bottom right 0 at (512, 256), bottom left
    // (−512, 256), top left (−512, −512), top right (512, −512). That is half the width and a
    // third of the height, shifted a window left or up.
    static ofxStovetop firstLayout(S::mirelStove stove) {
        const ofVec3f origins[] = {{512, 256}, {-512, 256}, {-512, -512}, {512, -512}};
        return stoveAt(stove, origins[stove]);
    }
};

// Compares each axis within a tolerance, since the layouts are computed in floats.
void expectVec(ofVec3f actual, ofVec3f expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct CrossfadeCase {
    float x, y;
    float gains[4];
};

TEST_F(StovetopTest, CrossfadeGivesTheQuadrantInViewItsGain) {
    // Pan x and y are fractions. The cases fit bottom right 1 − max(x, y), bottom left min(x, 1 −
    // y), top left min(x, y) and top right min(1 − x, y), so (0.2, 0.7) gives 0.3, 0.2, 0.2 and
    // 0.7. Inside the square the gains need not sum to 1: the middle gives 0.5 to each.
    const CrossfadeCase cases[] = {
        {0, 0, {1, 0, 0, 0}},
        {1, 0, {0, 1, 0, 0}},
        {1, 1, {0, 0, 1, 0}},
        {0, 1, {0, 0, 0, 1}},
        {0.25f, 0, {0.75f, 0.25f, 0, 0}},
        {0.5f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {0.3f, 0.3f, {0.7f, 0.3f, 0.3f, 0.3f}},
        {1, 0.4f, {0, 0.6f, 0.4f, 0}},
        {0, 0.8f, {0.2f, 0, 0, 0.8f}},
        {0.6f, 1, {0, 0, 0.6f, 0.4f}},
        {0.2f, 0.7f, {0.3f, 0.2f, 0.2f, 0.7f}},
    };
    ofxStovetop stoves[4] = {firstLayout(S::STOVE_BOTTOM_RIGHT), firstLayout(S::STOVE_BOTTOM_LEFT),
                             firstLayout(S::STOVE_TOP_LEFT), firstLayout(S::STOVE_TOP_RIGHT)};
    for (const CrossfadeCase& c : cases) {
        for (int i = 0; i < 4; ++i) {
            // The z of 7 is ignored.
            EXPECT_NEAR(stoves[i].getCrossfadeVolume(ofVec3f(c.x, c.y, 7)), c.gains[i], 1e-6f)
                << "stove " << i << " at pan (" << c.x << ", " << c.y << ")";
        }
    }
}

TEST_F(StovetopTest, CrossfadeAlongAnEdgeSharesTheGainBetweenTwoPots) {
    ofxStovetop stoves[4] = {firstLayout(S::STOVE_BOTTOM_RIGHT), firstLayout(S::STOVE_BOTTOM_LEFT),
                             firstLayout(S::STOVE_TOP_LEFT), firstLayout(S::STOVE_TOP_RIGHT)};
    // On an edge only two gains are nonzero and they sum to 1: (0.37, 0) gives 0.63 and 0.37.
    const ofVec3f edges[] = {{0.37f, 0}, {1, 0.37f}, {0.37f, 1}, {0, 0.37f}};
    for (ofVec3f pan : edges) {
        float sum = 0;
        int sharing = 0;
        for (ofxStovetop& stove : stoves) {
            const float gain = stove.getCrossfadeVolume(pan);
            sum += gain;
            sharing += gain > 0;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_EQ(sharing, 2);
    }
}

TEST_F(StovetopTest, APanThatIsNotFiniteSilencesEveryPot) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Any NaN or infinite coordinate gives 0, checked for each of the four quadrants.
    const ofVec3f pans[] = {{nan, 0}, {0, nan}, {nan, 1},  {1, nan},  {nan, nan},
                            {inf, 0}, {0, inf}, {-inf, 1}, {1, -inf}, {inf, -inf}};
    for (int i = 0; i < 4; ++i) {
        ofxStovetop stove = firstLayout(S::mirelStove(i));
        for (ofVec3f pan : pans) EXPECT_EQ(stove.getCrossfadeVolume(pan), 0.0f) << "stove " << i;
    }
}

TEST_F(StovetopTest, APlaceholderHasNoGainAndIgnoresResizes) {
    // Default construction has quadrant −1: no gain for any pan, and a resize moves neither the
    // pot nor the map from zero.
    ofxStovetop placeholder;
    EXPECT_EQ(placeholder.stove, S::mirelStove(-1));
    EXPECT_EQ(placeholder.information.stove, S::mirelStove(-1));
    for (ofVec3f pan : {ofVec3f(0, 0), ofVec3f(1, 1), ofVec3f(0.5f, 0.5f)}) {
        EXPECT_EQ(placeholder.getCrossfadeVolume(pan), 0.0f);
    }
    placeholder.windowResized(800, 600);
    expectVec(placeholder.pot.getOrigin(), ofVec3f(0, 0, 0));
    expectVec(placeholder.information.position, ofVec3f(0, 0, 0));
}

TEST_F(StovetopTest, EachQuadrantHasItsPotAndMiniMapCorner) {
    // The map corner is (2, 2, 2), shifted a full window left for the left quadrants and a full
    // window up for the top ones: 2 − 1024 = −1022 and 2 − 768 = −766. The colour 0x323232 is the
    // (50, 50, 50) grey the pot's disc is drawn in.
    const ofVec3f corners[] = {{2, 2, 2}, {-1022, 2, 2}, {-1022, -766, 2}, {2, -766, 2}};
    for (int i = 0; i < 4; ++i) {
        ofxStovetop stove = firstLayout(S::mirelStove(i));
        EXPECT_EQ(stove.stove, i);
        EXPECT_EQ(stove.information.stove, i);
        EXPECT_EQ(stove.pot.getRadius(), 256);
        EXPECT_EQ(stove.pot.color, 0x323232);
        expectVec(stove.information.position, corners[i]);
        expectVec(stove.information.positionInit, corners[i]);
        expectVec(stove.dragNorm, ofVec3f(0, 0, 0));
    }
}

TEST_F(StovetopTest, DragMovesPotAndMiniMapAndRemembersThePanOverTheWidth) {
    // drag(1024, 0) brings a bottom-left quadrant into view: −512 + 1024 = 512 for the pot and
    // −1022 + 1024 = 2 for the map. dragNorm is the offset over the width, 1024/1024 = 1.
    ofxStovetop stove = stoveAt(S::STOVE_BOTTOM_LEFT, ofVec3f(-512, 256, 0));
    expectVec(stove.pot.getOrigin(), ofVec3f(-512, 256, 0));

    stove.drag(ofVec3f(1024, 0, 0));
    expectVec(stove.pot.getOrigin(), ofVec3f(512, 256, 0));
    expectVec(stove.information.position, ofVec3f(2, 2, 2));
    expectVec(stove.dragNorm, ofVec3f(1, 0, 0));

    // Pans never accumulate: each places everything at its unpanned place plus the offset.
    stove.drag(ofVec3f(0, 768, 0));
    expectVec(stove.pot.getOrigin(), ofVec3f(-512, 1024, 0));
    // dragNorm.y is divided by the width too: 768 / 1024 = 0.75.
    EXPECT_FLOAT_EQ(stove.dragNorm.y, 0.75f);

    // The same size re-lays the pot at its place plus dragNorm × 1024, so it stays put; the map's
    // y becomes 2 + 768 = 770.
    stove.windowResized(1024, 768);
    expectVec(stove.pot.getOrigin(), ofVec3f(-512, 1024, 0));
    expectVec(stove.information.position, ofVec3f(-1022, 770, 2));
}

TEST_F(StovetopTest, AResizeAfterAPanAppliesTheRememberedPanByTheNewWidth) {
    ofxStovetop stove = firstLayout(S::STOVE_BOTTOM_RIGHT);
    // 512/1024 = 0.5 and 384/1024 = 0.375.
    stove.drag(ofVec3f(512, 384, 0));
    expectVec(stove.dragNorm, ofVec3f(0.5f, 0.375f, 0));

    ofSetWindowSizeForTesting(800, 800);
    // At 800 × 800 the bottom-right place is (800 / 2, 800 / 3), with the third truncated to 266.
    // The pan is the stored fractions times the new width, 0.5 × 800 = 400 and 0.375 × 800 = 300,
    // giving the pot (800, 566) and the map (402, 302). The radius does not follow the window.
    stove.windowResized(800, 800);
    expectVec(stove.pot.originInit, ofVec3f(400, 266, 0));
    expectVec(stove.pot.getOrigin(), ofVec3f(800, 566, 0));
    expectVec(stove.information.position, ofVec3f(402, 302, 2));
    EXPECT_EQ(stove.pot.getRadius(), 256);
}

TEST_F(StovetopTest, AResizeLaysEachQuadrantOutForTheNewSize) {
    ofSetWindowSizeForTesting(1023, 767);
    // Odd sizes show the integer halves and thirds: 1023 / 2 = 511 and 767 / 3 = 255. The left and
    // top places subtract a window, 511 − 1023 = −512 and 255 − 767 = −512.
    const ofVec3f pots[] = {{511, 255}, {-512, 255}, {-512, -512}, {511, -512}};
    const ofVec3f corners[] = {{2, 2, 2}, {-1021, 2, 2}, {-1021, -765, 2}, {2, -765, 2}};
    for (int i = 0; i < 4; ++i) {
        ofxStovetop stove = stoveAt(S::mirelStove(i), ofVec3f(0, 0, 0));
        stove.windowResized(1023, 767);
        expectVec(stove.pot.getOrigin(), pots[i]);
        expectVec(stove.information.position, corners[i]);
    }
}

TEST_F(StovetopTest, AWindowWithNoWidthKeepsTheRememberedPan) {
    ofxStovetop stove = firstLayout(S::STOVE_BOTTOM_RIGHT);
    stove.drag(ofVec3f(512, 384, 0));
    // A zero-width resize leaves dragNorm as it was. The later resize then gives 512 + 0.5 × 1024
    // and 256 + 0.375 × 1024, i.e. (1024, 640).
    ofSetWindowSizeForTesting(0, 0);
    stove.windowResized(0, 0);
    ofSetWindowSizeForTesting(1024, 768);
    stove.windowResized(1024, 768);
    expectVec(stove.pot.getOrigin(), ofVec3f(1024, 640, 0));
}

TEST_F(StovetopTest, PointsInThePotIncludeTheRim) {
    ofxStovetop stove = firstLayout(S::STOVE_BOTTOM_RIGHT);
    // true means pixels and false means window fractions. 513 is 257 px below the centre, just
    // past the rim. (0.5, 0.25) is (512, 192), inside, while (512, 256) read as fractions lies far
    // off the window.
    EXPECT_TRUE(stove.isPointInPot(512, 256, true));
    EXPECT_TRUE(stove.isPointInPot(768, 256, true));
    EXPECT_FALSE(stove.isPointInPot(512, 513, true));
    EXPECT_TRUE(stove.isPointInPot(0.5f, 0.25f, false));
    EXPECT_FALSE(stove.isPointInPot(512, 256, false));
}

TEST_F(StovetopTest, AMiniMapOutlinesTheKitchenAndDotsItsQuadrant) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    // The map is a tenth of the window, 102.4 × 76.8 from its corner, quartered by lines through
    // its middle. Each quadrant's dot sits at the middle of its quarter: bottom right at 2 + 0.75
    // × 102.4 = 78.8 and 2 + 0.75 × 76.8 = 59.6. Drawing leaves the line width back at 1.
    const ofVec3f dots[] = {{78.8f, 59.6f}, {27.6f, 59.6f}, {27.6f, 21.2f}, {78.8f, 21.2f}};
    for (int i = 0; i < 4; ++i) {
        recorder.commands.clear();
        stoveInformation map;
        map.stove = S::mirelStove(i);
        map.position = ofVec3f(2, 2, 2);
        map.draw();

        ASSERT_EQ(recorder.commands.size(), 4u);
        const auto& outline = recorder.commands[0];
        EXPECT_EQ(outline.kind, ofRecordingRenderer::RECT);
        expectVec(outline.points.at(0), ofVec3f(2, 2, outline.points.at(0).z));
        EXPECT_NEAR(outline.w, 102.4f, 1e-4f);
        EXPECT_NEAR(outline.h, 76.8f, 1e-4f);
        EXPECT_FALSE(outline.style.fill);
        EXPECT_EQ(outline.style.lineWidth, 4);
        EXPECT_EQ(outline.style.color, ofColor(255, 255, 255, 100));

        const auto& vertical = recorder.commands[1];
        EXPECT_EQ(vertical.kind, ofRecordingRenderer::LINE);
        expectVec(vertical.points.at(0), ofVec3f(53.2f, 2, 0));
        expectVec(vertical.points.at(1), ofVec3f(53.2f, 78.8f, 0));
        const auto& horizontal = recorder.commands[2];
        expectVec(horizontal.points.at(0), ofVec3f(2, 40.4f, 0));
        expectVec(horizontal.points.at(1), ofVec3f(104.4f, 40.4f, 0));

        const auto& dot = recorder.commands[3];
        EXPECT_EQ(dot.kind, ofRecordingRenderer::CIRCLE);
        expectVec(dot.points.at(0), dots[i]);
        EXPECT_NEAR(dot.radius, 15.36f, 1e-4f);
        EXPECT_TRUE(dot.style.fill);
        EXPECT_EQ(ofGetStyle().lineWidth, 1);
    }
}

TEST_F(StovetopTest, AMiniMapOfNoQuadrantHasNoDot) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    stoveInformation map;
    map.draw();
    // Quadrant −1 draws only the outline and the two lines, and leaves fill off.
    ASSERT_EQ(recorder.commands.size(), 3u);
    for (const auto& command : recorder.commands) EXPECT_NE(command.kind, ofRecordingRenderer::CIRCLE);
    EXPECT_FALSE(ofGetStyle().fill);
    EXPECT_EQ(ofGetStyle().lineWidth, 1);
}

TEST_F(StovetopTest, DrawShowsThePotThenTheMiniMap) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    ofxStovetop stove = firstLayout(S::STOVE_BOTTOM_RIGHT);
    stove.draw();
    ASSERT_GE(recorder.commands.size(), 5u);
    const auto& first = recorder.commands.front();
    EXPECT_EQ(first.kind, ofRecordingRenderer::CIRCLE);
    EXPECT_EQ(first.radius, 256);
    // The map's four commands come last, after everything the pot drew.
    EXPECT_EQ(recorder.commands[recorder.commands.size() - 4].kind, ofRecordingRenderer::RECT);
}

}  // namespace
