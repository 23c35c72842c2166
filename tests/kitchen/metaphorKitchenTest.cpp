/*
 * Tests the kitchen's layout, its beat clock, how a press reaches the menu, the pots and the
 * background points, panning and crossfading, drops of menu copies into pots, restarts, draw order
 * and screenshots. Each test builds a kitchen in a 1024 by 768 window with time frozen at 1000 ms,
 * and then moves time only by setting it, so update sees exactly the chosen millisecond. A touch
 * comes either in pixels with the flag true, or in window fractions with the flag false and a
 * touch id, and both forms give the same normalised background point. Several tests reuse the
 * menu's ring positions around its origin at (512, 768) with a step of 150: a category lies about
 * 225 px away and a leaf about 375 px away.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fmodRecorder.h"
#include "metaphorKitchen.h"
#include "ofMain.h"
#include "ofxMirelBeatNode.h"

namespace {

using namespace MirelHelpers;
namespace fs = std::filesystem;

// The tolerance defaults to 1e-3 because layout positions come from float divisions of the window
// size, such as 614.4 = 512 + 0.1 × 1024.
void expectVec(ofVec3f actual, ofVec3f expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class KitchenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetWindowSizeForTesting(1024, 768);
        // The start is 1000 ms rather than 0, so a test can tell that setup stored the clock's
        // reading in startMillis.
        ofSetElapsedTimeMillisForTesting(1000);
        ofSetAppPtr(nullptr);
        ofResetStyle();
        kitchen.setup();
    }
    void TearDown() override {
        kitchen.exit();
        // Clears any recording renderer a test installed, because such a recorder can be a local
        // that is gone once the test ends.
        ofSetRenderer(nullptr);
        ofSetElapsedTimeMillisForTesting(-1);
    }

    // A leaf copy being dragged, as the menu hands one out, at pixel (x, y). The empty
    // file name keeps the loops built from it silent.
    ofxMirelBeatNode* dragCopy(float x, float y, ofColor color = ofColor(255, 0, 0), MIREL_LOOPTYPE type = LOOP_DRUMS) {
        // The -1 and the 32 beats match what the menu's leaves hold, as the tree test checks.
        auto* copy = new ofxMirelBeatNode(color, "", -1, type, 32);
        copy->setRadius(60);
        copy->setOrigin(ofVec3f(x, y, 0), true);
        kitchen.menu.getDraggedNodes().push_back(copy);
        return copy;
    }

    const ofxCookableNode& onlyDrumLoop(int stove) {
        const auto& drums = kitchen.stoves[stove].pot.getDrums();
        EXPECT_EQ(drums.size(), 1u);
        return drums.front();
    }

    metaphorKitchen kitchen;
};

TEST_F(KitchenTest, SetupPlacesThePotsAndTheMenuForTheWindow) {
    // Stovetop 0's pot sits at (W/2, H/3) = (512, 256). The other three sit one window width to
    // the left, one window height up, or both, in a 2 by 2 layout of which only stovetop 0 is
    // visible at the start.
    const ofVec3f pots[] = {{512, 256}, {-512, 256}, {-512, -512}, {512, -512}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kitchen.stoves[i].stove, i);
        expectVec(kitchen.stoves[i].pot.getOrigin(), pots[i]);
        EXPECT_EQ(kitchen.stoves[i].pot.volume, 1.0f);
    }
    expectVec(kitchen.menu.origin, ofVec3f(512, 768, 0));
    EXPECT_EQ(kitchen.menu.radiusStep, 150);
    EXPECT_EQ(kitchen.tempo, 120);
    EXPECT_EQ(kitchen.startMillis, 1000u);
    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
}

TEST_F(KitchenTest, AnOddWindowRoundsTheLayoutTowardZero) {
    ofSetWindowSizeForTesting(1023, 767);
    // 1023 / 2 = 511.5 and 767 / 3 = 255.67 round down to 511 and 255.
    kitchen.setup();
    const ofVec3f atSetup[] = {{511, 255}, {-511, 255}, {-511, -511}, {511, -511}};
    for (int i = 0; i < 4; ++i) expectVec(kitchen.stoves[i].pot.getOrigin(), atSetup[i]);
    expectVec(kitchen.menu.origin, ofVec3f(511, 767, 0));

    kitchen.windowResized(1023, 767);
    // After the resize, stovetops 1 to 3 sit one whole window away: 511 − 1023 = −512 and 255 −
    // 767 = −512.
    const ofVec3f afterResize[] = {{511, 255}, {-512, 255}, {-512, -512}, {511, -512}};
    for (int i = 0; i < 4; ++i) expectVec(kitchen.stoves[i].pot.getOrigin(), afterResize[i]);
}

TEST_F(KitchenTest, AResizeLaysOutTheMenuAndTheStovetops) {
    ofSetWindowSizeForTesting(800, 600);
    // With 800 by 600: 800 / 2 = 400 and 600 / 3 = 200, and stovetop 2 sits at (400 − 800, 200 −
    // 600) = (−400, −400).
    kitchen.windowResized(800, 600);
    expectVec(kitchen.menu.origin, ofVec3f(400, 600, 0));
    expectVec(kitchen.stoves[0].pot.getOrigin(), ofVec3f(400, 200, 0));
    expectVec(kitchen.stoves[2].pot.getOrigin(), ofVec3f(-400, -400, 0));
}

TEST_F(KitchenTest, TheBeatIndexFollowsTheTimeSinceSetup) {
    const struct {
        long sinceSetup;
        int beat;
    } readings[] = {{0, 0}, {499, 0}, {500, 1}, {1999, 3}, {7499, 14}, {7500, 15}, {7999, 15}, {8000, 0}, {8500, 1}};
    for (const auto& reading : readings) {
        ofSetElapsedTimeMillisForTesting(1000 + reading.sinceSetup);
        kitchen.update();
        for (const ofxStovetop& stove : kitchen.stoves) {
            EXPECT_EQ(stove.pot.lastBeat, reading.beat) << reading.sinceSetup << " ms after setup";
        }
    }
}

// What the pots start, stop or move in their beat step stands for the moment of the beat the
// index counts, however late in the beat the frame comes; the rest of the frame stands for now.
TEST_F(KitchenTest, ThePotsUpdateStandsForTheMomentOfItsBeat) {
    const struct {
        long sinceSetup;
        long beatAt;
    } frames[] = {{0, 0}, {16, 0}, {517, 500}, {1499, 1000}, {8003, 8000}};
    for (const auto& frame : frames) {
        // The recording is cleared for each frame, so only the moments from this single update are
        // compared.
        resetFmodRecorder();
        ofSetElapsedTimeMillisForTesting(1000 + frame.sinceSetup);
        kitchen.update();
        // The expected list is the steady time of the beat's start, followed by a 0 for the rest
        // of the frame.
        const std::vector<long long> expected = {ofGetSteadyTimeAt((unsigned long)(1000 + frame.beatAt)), 0};
        EXPECT_EQ(fmodMoments(), expected) << frame.sinceSetup << " ms after setup";
    }
}

// Installations run for weeks: a week into the program, and a week into a kitchen set up after
// weeks of the program, each beat step comes at its millisecond and stands for its beat's.
TEST_F(KitchenTest, AWeekOnTheBeatLandsOnItsMillisecond) {
    // A week is 604,800,000 ms, which is 75,600 whole 16-beat cycles, so beat 0 starts exactly at
    // 7 × day. The 30-day setup, 2,592,000,000 ms, is beyond 2^31 − 1, which puts these rows past
    // a signed 32-bit millisecond count.
    const long day = 24L * 60 * 60 * 1000;
    const struct {
        long setupAt;
        long sinceSetup;
        int beat;
        long beatAt;
    } readings[] = {
        {1000, 7 * day, 0, 7 * day},
        {1000, 7 * day + 499, 0, 7 * day},
        {1000, 7 * day + 500, 1, 7 * day + 500},
        {1000, 7 * day + 1001, 2, 7 * day + 1000},
        {1000, 7 * day + 7999, 15, 7 * day + 7500},
        {30 * day + 7, 7 * day + 499, 0, 7 * day},
        {30 * day + 7, 7 * day + 500, 1, 7 * day + 500},
    };
    for (const auto& r : readings) {
        ofSetElapsedTimeMillisForTesting(r.setupAt);
        // Setting up again for each row restarts the beat clock at setupAt, so sinceSetup is
        // measured from that moment.
        kitchen.setup();
        ofSetElapsedTimeMillisForTesting(r.setupAt + r.sinceSetup);
        resetFmodRecorder();
        kitchen.update();
        EXPECT_EQ(kitchen.stoves[0].pot.lastBeat, r.beat)
            << r.sinceSetup << " ms after a setup at " << r.setupAt << " ms";
        const std::vector<long long> expected = {ofGetSteadyTimeAt((unsigned long)(r.setupAt + r.beatAt)), 0};
        EXPECT_EQ(fmodMoments(), expected) << r.sinceSetup << " ms after a setup at " << r.setupAt
                                           << " ms: the step stands for the beat at " << r.beatAt << " ms";
    }
}

TEST_F(KitchenTest, TheMenuTreeHoldsThirteenLoopsUnderThreeKinds) {
    const ofxMirelSHPMNode* root = kitchen.menu.root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->loopType, LOOP_ROOT);
    EXPECT_EQ(root->color, ofColor(37, 133, 217, 255));
    EXPECT_FALSE(root->active);

    const ofColor red(255, 0, 0), purple(171, 0, 171), blue(0, 0, 255), green(0, 255, 0);
    const struct {
        MIREL_LOOPTYPE type;
        std::vector<std::pair<std::string, ofColor>> leaves;
    } kinds[] = {
        {LOOP_DRUMS,
         {{"sound/Country_Drums.aif", red},
          {"sound/Funk_Drums.aif", purple},
          {"sound/HipHop_Drums.aif", blue},
          {"sound/Jazz_Drums.aif", green}}},
        {LOOP_BASS,
         {{"sound/Country_Bass.aif", red},
          {"sound/Funk_Bass.aif", purple},
          {"sound/HipHop_Bass.aif", blue},
          {"sound/Jazz_Bass.aif", green}}},
        {LOOP_LEAD,
         {{"sound/Funk_Guitar.aif", purple},
          {"sound/Funk_Saxophone.aif", purple},
          {"sound/HipHop_Synth.aif", blue},
          {"sound/Jazz_Horn.aif", green},
          {"sound/Country_Banjo.aif", red}}},
    };
    ASSERT_EQ(root->children.size(), 3u);
    // One root, three kinds and 4 + 4 + 5 leaves give 17 nodes.
    int nodes = 1;
    for (size_t k = 0; k < 3; ++k) {
        const ofxMirelSHPMNode* category = root->children[k];
        ++nodes;
        EXPECT_EQ(category->loopType, kinds[k].type);
        EXPECT_EQ(category->color, ofColor(93, 177, 219, 255));
        ASSERT_EQ(category->children.size(), kinds[k].leaves.size());
        for (size_t i = 0; i < category->children.size(); ++i) {
            // A child that is not a beat node comes back as null, and the ASSERT below stops the
            // test before that pointer is used.
            const auto* leaf = dynamic_cast<const ofxMirelBeatNode*>(category->children[i]);
            ASSERT_NE(leaf, nullptr);
            ++nodes;
            EXPECT_TRUE(leaf->children.empty());
            EXPECT_EQ(leaf->fileName, kinds[k].leaves[i].first);
            EXPECT_EQ(leaf->color, kinds[k].leaves[i].second);
            EXPECT_EQ(leaf->loopType, kinds[k].type);
            EXPECT_EQ(leaf->beats, 32);
            EXPECT_EQ(leaf->a, -1);
        }
    }
    EXPECT_EQ(nodes, 17);
}

TEST_F(KitchenTest, APressNobodyTakesMakesABackgroundPoint) {
    kitchen.mouseTouchDown(256, 576, true, 0, 0);
    ASSERT_EQ(kitchen.bgPoints.size(), 1u);
    const draggedBGPoint& point = kitchen.bgPoints[0];
    // The pixel is divided by the window: 256 / 1024 = 0.25 and 576 / 768 = 0.75.
    expectVec(point.position, ofVec3f(0.25f, 0.75f, 0));
    expectVec(point.lastPosition, ofVec3f(0.25f, 0.75f, 0));
    EXPECT_EQ(point.radius, 20.0f);
    EXPECT_EQ(point.color, 0xffffff);

    // Inside stovetop 0's pot, and on the menu's root: taken, no point.
    kitchen.mouseTouchDown(512, 384, true, 0, 0);
    // (512, 384) is 128 px from pot 0's centre, well inside its 256 radius; (512, 700) lies on the
    // menu's root near its origin at (512, 768).
    kitchen.mouseTouchDown(512, 700, true, 0, 0);
    EXPECT_EQ(kitchen.bgPoints.size(), 1u);
    EXPECT_TRUE(kitchen.menu.root->active);
}

TEST_F(KitchenTest, APressOnALoopIsTakenByItsPotWhileEveryoneStillSeesIt) {
    dragCopy(512, 256);
    kitchen.mouseTouchUp(512, 256, true, 0, 0);
    ASSERT_EQ(kitchen.stoves[0].pot.getDrums().size(), 1u);

    // The menu still sees the press: outside its rings on no node, it closes.
    kitchen.mouseTouchDown(512, 700, true, 0, 0);
    // This is the fraction form of pixel (512, 256), the loop's centre, sent as touch 7.
    kitchen.mouseTouchDown(0.5f, 256.0f / 768, false, 0, 7);
    EXPECT_EQ(kitchen.stoves[0].pot.getGrabbed().size(), 1u);
    EXPECT_TRUE(kitchen.bgPoints.empty());
    EXPECT_FALSE(kitchen.menu.root->active);
}

// A loop under the open menu's rings, and a loop in each of two overlapping pots: the
// menu's or an earlier pot's taking the press keeps no one else from seeing it.
TEST_F(KitchenTest, EveryoneSeesAPressWhoeverTakesIt) {
    dragCopy(512, 500);  // inside stovetop 0's pot, and under the menu's first ring once open
    kitchen.mouseTouchUp(512, 500, true, 0, 0);
    ASSERT_EQ(kitchen.stoves[0].pot.getDrums().size(), 1u);
    kitchen.mouseTouchDown(512, 700, true, 0, 0);
    ASSERT_TRUE(kitchen.menu.root->active);
    // (512, 500) is inside pot 0's radius and, with the menu open, within its rings, so both can
    // take the press.
    kitchen.mouseTouchDown(512, 500, true, 0, 0);
    EXPECT_TRUE(kitchen.menu.root->active) << "the menu took the press within its rings";
    EXPECT_EQ(kitchen.stoves[0].pot.getGrabbed().size(), 1u) << "the pot took it too";

    // In a tall window panned half way to the right, stovetops 0 and 1 both hold (200, 300).
    ofSetWindowSizeForTesting(400, 900);
    kitchen.setup();
    kitchen.mouseTouchDown(20, 700, true, 0, 0);
    // A 200 px move in a 400 px wide window pans half way, an offset of 0.5.
    kitchen.mouseTouchMoved(220, 700, true, 0, 0);
    kitchen.mouseTouchUp(220, 700, true, 0, 0);
    dragCopy(200, 300);
    kitchen.mouseTouchUp(200, 300, true, 0, 0);
    // The press at (200, 300) lies 200 px from stovetop 0 at (400, 300) and from stovetop 1 at (0,
    // 300), inside both radii of 300.
    kitchen.mouseTouchDown(200, 300, true, 0, 0);
    EXPECT_EQ(kitchen.stoves[0].pot.getGrabbed().size(), 1u);
    EXPECT_EQ(kitchen.stoves[1].pot.getGrabbed().size(), 1u) << "the second pot saw the press the first took";
}

// The menu takes every move while a copy is dragged; a loop held in a pot follows all the same.
TEST_F(KitchenTest, AHeldLoopFollowsWhileTheMenuTakesTheMoves) {
    dragCopy(512, 256);
    kitchen.mouseTouchUp(512, 256, true, 0, 0);
    kitchen.mouseTouchDown(512, 256, true, 0, 0);
    ASSERT_EQ(kitchen.stoves[0].pot.getGrabbed().size(), 1u);
    // A second copy being dragged makes the menu take the move that follows.
    dragCopy(900, 700);
    kitchen.mouseTouchMoved(530, 270, true, 0, 0);
    expectVec(kitchen.stoves[0].pot.getDrums().front().getOrigin(), ofVec3f(530, 270, 0));
    // The dragged copy jumps straight to the touch from (900, 700), so copies follow the touch
    // position rather than a delta.
    expectVec(kitchen.menu.getDraggedNodes()[0]->getOrigin(), ofVec3f(530, 270, 0));
}

TEST_F(KitchenTest, TheMouseFormsPassPixelsAndTheButton) {
    kitchen.mousePressed(256, 576, 2);
    ASSERT_EQ(kitchen.bgPoints.size(), 1u);
    expectVec(kitchen.bgPoints[0].position, ofVec3f(0.25f, 0.75f, 0));
    kitchen.mouseDragged(300, 576, 2);
    expectVec(kitchen.bgPoints[0].position, ofVec3f(300.0f / 1024, 0.75f, 0));
    kitchen.mouseReleased(300, 576, 2);
    EXPECT_TRUE(kitchen.bgPoints.empty());
}

TEST_F(KitchenTest, OneBackgroundPointPansAndCrossfades) {
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    // 102.4 px is 0.1 of the 1024 px width. Every pot moves right by 102.4 (512 → 614.4, −512 →
    // −409.6); stovetop 0 keeps a gain of 1 − 0.1 and stovetop 1 takes 0.1.
    kitchen.mouseTouchMoved(100 + 102.4f, 600, true, 0, 0);

    EXPECT_NEAR(kitchen.bgOffset.x, 0.1f, 1e-6f);
    EXPECT_EQ(kitchen.bgOffset.y, 0.0f);
    const ofVec3f pots[] = {{614.4f, 256}, {-409.6f, 256}, {-409.6f, -512}, {614.4f, -512}};
    const float gains[] = {0.9f, 0.1f, 0, 0};
    for (int i = 0; i < 4; ++i) {
        expectVec(kitchen.stoves[i].pot.getOrigin(), pots[i]);
        EXPECT_NEAR(kitchen.stoves[i].pot.volume, gains[i], 1e-6f);
    }
}

TEST_F(KitchenTest, ThePanStopsAtTheFarStovetops) {
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    // A move of several windows up and to the left would give a negative offset, which is clamped
    // to 0.
    kitchen.mouseTouchMoved(-5000, -5000, true, 0, 0);
    // Clamped back to (0, 0): nothing moves and every pot keeps full gain.
    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
    expectVec(kitchen.stoves[0].pot.getOrigin(), ofVec3f(512, 256, 0));
    for (const ofxStovetop& stove : kitchen.stoves) EXPECT_EQ(stove.pot.volume, 1.0f);

    kitchen.mouseTouchMoved(100, 600, true, 0, 0);
    // Five window sizes beyond the start is clamped to (1, 1), which brings stovetop 2 to where
    // stovetop 0 began: −512 + 1024 = 512 and −512 + 768 = 256.
    kitchen.mouseTouchMoved(100 + 5 * 1024, 600 + 5 * 768, true, 0, 0);
    expectVec(kitchen.bgOffset, ofVec3f(1, 1, 0));
    expectVec(kitchen.stoves[2].pot.getOrigin(), ofVec3f(512, 256, 0));
    const float gains[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kitchen.stoves[i].pot.volume, gains[i]);
}

TEST_F(KitchenTest, APanBackToTheStartLeavesStovetopsAndGainsAsTheyWere) {
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    kitchen.mouseTouchMoved(200, 600, true, 0, 0);
    const ofVec3f panned = kitchen.stoves[0].pot.getOrigin();
    const float gain = kitchen.stoves[0].pot.volume;
    // The offset goes back to 0, yet stovetop 0 keeps the origin and gain that the first move gave
    // it.
    kitchen.mouseTouchMoved(100, 600, true, 0, 0);
    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
    expectVec(kitchen.stoves[0].pot.getOrigin(), panned);
    EXPECT_EQ(kitchen.stoves[0].pot.volume, gain);
}

TEST_F(KitchenTest, TwoBackgroundPointsFollowTheMouseWithoutPanning) {
    // The first point comes from touch 3 in fractions and the second from the mouse in pixels;
    // with two points the kitchen does not pan.
    kitchen.mouseTouchDown(0.25f, 0.75f, false, 0, 3);
    kitchen.mouseTouchDown(700, 700, true, 0, 0);
    ASSERT_EQ(kitchen.bgPoints.size(), 2u);

    kitchen.mouseTouchMoved(800, 700, true, 0, 0);
    for (const draggedBGPoint& point : kitchen.bgPoints) {
        // The touch-3 point also moves to the mouse's position after the move.
        expectVec(point.position, ofVec3f(800.0f / 1024, 700.0f / 768, 0));
    }
    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
    expectVec(kitchen.stoves[0].pot.getOrigin(), ofVec3f(512, 256, 0));
}

TEST_F(KitchenTest, AMoveSomeoneElseTakesRepeatsTheLastPanStep) {
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    ASSERT_EQ(kitchen.bgPoints.size(), 1u);
    kitchen.mouseTouchMoved(100 + 102.4f, 600, true, 0, 0);
    EXPECT_NEAR(kitchen.bgOffset.x, 0.1f, 1e-6f);

    // With a copy being dragged the menu takes every move: the point stays, and its last
    // step counts once more.
    dragCopy(900, 700);
    // The point stays where it was while the offset grows by the last step once more: 0.1 + 0.1 =
    // 0.2.
    kitchen.mouseTouchMoved(512, 600, true, 0, 0);
    EXPECT_NEAR(kitchen.bgOffset.x, 0.2f, 1e-6f);
    expectVec(kitchen.bgPoints[0].position, ofVec3f(202.4f / 1024, 600.0f / 768, 0));
    expectVec(kitchen.menu.getDraggedNodes()[0]->getOrigin(), ofVec3f(512, 600, 0));
}

TEST_F(KitchenTest, ATouchThatIsNotANumberDoesNotSpoilThePan) {
    const float nan = std::nanf("");
    kitchen.mouseTouchDown(nan, nan, false, 0, 9);
    ASSERT_EQ(kitchen.bgPoints.size(), 1u);
    // The only point is the NaN one, so this mouse move neither pans nor changes any gain.
    kitchen.mouseTouchMoved(300, 600, true, 0, 0);
    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
    for (const ofxStovetop& stove : kitchen.stoves) EXPECT_EQ(stove.pot.volume, 1.0f);
}

struct DropCase {
    float x, y;
    float volume, lowpass;
};

TEST_F(KitchenTest, ADroppedLoopTakesVolumeAndLowpassFromTheReleasePoint) {
    // Pot 0 is centred at (512, 256) with a radius of 256. The four rows fit volume = 1.5 × (1 −
    // distance / 256) and lowpass = 0.5 − dy / 512: the centre gives (1.5, 0.5), the top rim (0,
    // 1), the bottom rim (0, 0), and 128 px to the right (0.75, 0.5).
    const DropCase cases[] = {{512, 256, 1.5f, 0.5f}, {512, 0, 0, 1}, {512, 512, 0, 0}, {640, 256, 0.75f, 0.5f}};
    for (const DropCase& c : cases) {
        // Restarting for each row empties pot 0, so the bass list holds only this row's loop.
        kitchen.exit();
        kitchen.setup();
        dragCopy(c.x, c.y, ofColor(0, 255, 0), LOOP_BASS);
        kitchen.mouseTouchUp(c.x, c.y, true, 0, 0);

        EXPECT_TRUE(kitchen.menu.getDraggedNodes().empty());
        const auto& bass = kitchen.stoves[0].pot.getBass();
        ASSERT_EQ(bass.size(), 1u) << c.x << ", " << c.y;
        const ofxCookableNode& loop = bass.front();
        EXPECT_NEAR(loop.volume, c.volume, 1e-5f);
        EXPECT_NEAR(loop.lowpass, c.lowpass, 1e-5f);
        EXPECT_EQ(loop.beats, 32);
        EXPECT_EQ(loop.getRadius(), 60);
        EXPECT_EQ(loop.color, ofColor(0, 255, 0));
        EXPECT_EQ(loop.loopType, LOOP_BASS);
        expectVec(loop.getOrigin(), ofVec3f(c.x, c.y, 0));
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(kitchen.stoves[i].pot.getBass().empty());
    }
}

TEST_F(KitchenTest, ADroppedLoopRemembersItsPlaceInTheUnpannedKitchen) {
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    kitchen.mouseTouchMoved(100 + 102.4f, 600 + 76.8f, true, 0, 0);
    ASSERT_NEAR(kitchen.bgOffset.x, 0.1f, 1e-6f);
    ASSERT_NEAR(kitchen.bgOffset.y, 0.1f, 1e-6f);

    // Stovetop 0's pot now stands at (614.4, 332.8).
    dragCopy(614.4f, 332.8f);
    kitchen.mouseTouchUp(614.4f, 332.8f, true, 0, 0);
    const ofxCookableNode& loop = onlyDrumLoop(0);
    expectVec(loop.getOrigin(), ofVec3f(614.4f, 332.8f, 0));
    expectVec(loop.getOriginInit(), ofVec3f(512, 256, 0));
    EXPECT_NEAR(loop.volume, 1.5f, 1e-4f);
}

TEST_F(KitchenTest, AReleaseOverACopyOutsideEveryPotOnlyRemovesTheCopy) {
    dragCopy(100, 600);
    dragCopy(900, 700);
    // (100, 600) is about 537 px from pot 0's centre, outside every pot; only the copy under the
    // release goes, and the one at (900, 700) stays.
    kitchen.mouseTouchUp(100, 600, true, 0, 0);
    ASSERT_EQ(kitchen.menu.getDraggedNodes().size(), 1u);
    expectVec(kitchen.menu.getDraggedNodes()[0]->getOrigin(), ofVec3f(900, 700, 0));
    for (const ofxStovetop& stove : kitchen.stoves) EXPECT_TRUE(stove.pot.getDrums().empty());
}

TEST_F(KitchenTest, AReleaseOverTwoCopiesAddsTwoLoopsInListOrder) {
    dragCopy(512, 256, ofColor(255, 0, 0));
    dragCopy(520, 250, ofColor(0, 0, 255));
    ofxMirelBeatNode* elsewhere = dragCopy(900, 700);
    // Both copies lie within 60 px of (515, 255), about 3 and 7 px away, while the third is
    // hundreds of pixels off and stays on the list as the same pointer.
    kitchen.mouseTouchUp(515, 255, true, 0, 0);

    const auto& drums = kitchen.stoves[0].pot.getDrums();
    ASSERT_EQ(drums.size(), 2u);
    EXPECT_EQ(drums.front().color, ofColor(255, 0, 0));
    EXPECT_EQ(drums.back().color, ofColor(0, 0, 255));
    ASSERT_EQ(kitchen.menu.getDraggedNodes().size(), 1u);
    EXPECT_EQ(kitchen.menu.getDraggedNodes()[0], elsewhere);
}

TEST_F(KitchenTest, WherePotsOverlapEachGetsItsOwnLoop) {
    // In a tall window the pots are wider than a quadrant: panned half way to the right,
    // stovetops 0 and 1 stand at (400, 300) and (0, 300), both with radius 300.
    ofSetWindowSizeForTesting(400, 900);
    kitchen.setup();
    kitchen.mouseTouchDown(20, 700, true, 0, 0);
    kitchen.mouseTouchMoved(220, 700, true, 0, 0);
    ASSERT_NEAR(kitchen.bgOffset.x, 0.5f, 1e-6f);
    kitchen.mouseTouchUp(220, 700, true, 0, 0);

    dragCopy(200, 300);
    kitchen.mouseTouchUp(200, 300, true, 0, 0);
    ASSERT_EQ(kitchen.stoves[0].pot.getDrums().size(), 1u);
    ASSERT_EQ(kitchen.stoves[1].pot.getDrums().size(), 1u);
    // Each pot is 200 px from the drop with a radius of 900 / 3 = 300: 1.5 × (1 − 200 / 300) =
    // 0.5.
    EXPECT_NEAR(kitchen.stoves[0].pot.getDrums().front().volume, 0.5f, 1e-5f);
    EXPECT_NEAR(kitchen.stoves[1].pot.getDrums().front().volume, 0.5f, 1e-5f);
    EXPECT_TRUE(kitchen.menu.getDraggedNodes().empty());
}

TEST_F(KitchenTest, EveryReleaseRemovesEveryBackgroundPoint) {
    kitchen.mouseTouchDown(0.1f, 0.9f, false, 0, 1);
    kitchen.mouseTouchDown(0.9f, 0.9f, false, 0, 2);
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    ASSERT_EQ(kitchen.bgPoints.size(), 3u);
    // No point has touch id 4, yet this release still removes all three points.
    kitchen.mouseTouchUp(0.5f, 0.5f, false, 0, 4);
    EXPECT_TRUE(kitchen.bgPoints.empty());
}

// A tracker may send any float: a point at a coordinate that is not finite, or far away,
// and a release there, still end with the release, and the mouse pans again after it.
TEST_F(KitchenTest, EveryReleaseRemovesPointsAtAnyCoordinate) {
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* what;
        float x, y;
    } cases[] = {{"not a number", nan, nan},
                 {"infinite", inf, inf},
                 {"minus infinite", -inf, 0.5f},
                 {"far away", 1e30f, 1e30f},
                 {"x alone", nan, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets up again so that the previous case's pan is cleared; the points
        // themselves are cleared by the releases.
        kitchen.setup();
        kitchen.mouseTouchDown(c.x, c.y, false, 0, 5);
        kitchen.mouseTouchDown(100, 600, true, 0, 0);
        kitchen.mouseTouchMoved(120, 600, true, 0, 0);
        // The odd release comes while the mouse point is still down and has moved, and it must
        // remove that point as well.
        kitchen.mouseTouchUp(c.x, c.y, false, 0, 5);
        EXPECT_TRUE(kitchen.bgPoints.empty());
        kitchen.mouseTouchUp(120, 600, true, 0, 0);

        // A fresh press, move and release after the odd release shows the mouse pans on its own
        // again by 0.1.
        kitchen.mouseTouchDown(100, 600, true, 0, 0);
        kitchen.mouseTouchMoved(100 + 102.4f, 600, true, 0, 0);
        EXPECT_NEAR(kitchen.bgOffset.x, 0.1f, 1e-6f) << "one mouse point pans";
        kitchen.mouseTouchUp(100 + 102.4f, 600, true, 0, 0);
    }
}

// A point that is not a number is out of every reach: the mouse moving a loop does not
// drag it along, nor pan the kitchen with it.
TEST_F(KitchenTest, APointThatIsNotANumberNeverFollowsAMove) {
    dragCopy(512, 256);
    kitchen.mouseTouchUp(512, 256, true, 0, 0);
    kitchen.mouseTouchDown(std::nanf(""), std::nanf(""), false, 0, 5);
    ASSERT_EQ(kitchen.bgPoints.size(), 1u);
    // The press lands on the loop in pot 0, so the mouse makes no point of its own and the NaN
    // point is the only one.
    kitchen.mouseTouchDown(512, 256, true, 0, 0);
    kitchen.mouseTouchMoved(530, 256, true, 0, 0);
    kitchen.mouseTouchMoved(560, 256, true, 0, 0);
    EXPECT_TRUE(std::isnan(kitchen.bgPoints[0].position.x));
    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
    // The held loop follows the mouse to (560, 256) while the NaN point and the offset stay
    // unchanged.
    expectVec(kitchen.stoves[0].pot.getDrums().front().getOrigin(), ofVec3f(560, 256, 0));
}

TEST_F(KitchenTest, ARestartEmptiesTheKitchenButKeepsPointsAndCopies) {
    dragCopy(512, 256);
    kitchen.mouseTouchUp(512, 256, true, 0, 0);
    kitchen.mouseTouchDown(100, 600, true, 0, 0);
    kitchen.mouseTouchMoved(200, 650, true, 0, 0);
    kitchen.mouseTouchDown(512, 700, true, 0, 0);
    kitchen.mouseTouchDown(671, 609, true, 0, 0);
    // (671, 609) and (815, 548) lie about 225 and 375 px from the menu's origin, a category ring
    // and then a leaf ring.
    kitchen.mouseTouchDown(815, 548, true, 0, 0);  // a drum leaf: a copy to drag
    ASSERT_EQ(kitchen.menu.getDraggedNodes().size(), 1u);
    const ofxMirelSHPMNode* oldRoot = kitchen.menu.root;

    // Restarting at 4321 ms moves startMillis and the beat clock there, so 4820 is still beat 0
    // and 4821 is beat 1.
    ofSetElapsedTimeMillisForTesting(4321);
    kitchen.exit();
    kitchen.setup();

    expectVec(kitchen.bgOffset, ofVec3f(0, 0, 0));
    EXPECT_EQ(kitchen.startMillis, 4321u);
    // Setup builds a new tree; the kept copy is the one dragged from the old tree.
    EXPECT_NE(kitchen.menu.root, oldRoot);
    EXPECT_FALSE(kitchen.menu.root->active);
    for (const ofxStovetop& stove : kitchen.stoves) {
        EXPECT_TRUE(stove.pot.getDrums().empty());
        EXPECT_EQ(stove.pot.volume, 1.0f);
        expectVec(stove.dragNorm, ofVec3f(0, 0, 0));
    }
    expectVec(kitchen.stoves[0].pot.getOrigin(), ofVec3f(512, 256, 0));
    EXPECT_EQ(kitchen.bgPoints.size(), 1u);
    EXPECT_EQ(kitchen.menu.getDraggedNodes().size(), 1u);

    ofSetElapsedTimeMillisForTesting(4321 + 499);
    kitchen.update();
    EXPECT_EQ(kitchen.stoves[0].pot.lastBeat, 0);
    ofSetElapsedTimeMillisForTesting(4321 + 500);
    kitchen.update();
    EXPECT_EQ(kitchen.stoves[0].pot.lastBeat, 1);

    // The copy that survived can still be dropped.
    kitchen.mouseTouchMoved(512, 300, true, 0, 0);
    kitchen.mouseTouchUp(512, 300, true, 0, 0);
    EXPECT_EQ(kitchen.stoves[0].pot.getDrums().size(), 1u);
    EXPECT_TRUE(kitchen.bgPoints.empty());
}

TEST_F(KitchenTest, RepeatedRestartsKeepOneWholeTree) {
    for (int i = 0; i < 5; ++i) {
        kitchen.exit();
        kitchen.setup();
        kitchen.windowResized(1024, 768);
    }
    // Every node of the tree the menu shows is alive and reachable; the sanitizer build
    // reports any tree left behind as a leak.
    kitchen.mouseTouchDown(512, 700, true, 0, 0);
    // (512, 543) is 225 px above the menu's origin, on the category ring, and it opens the bass
    // kind, children[1].
    kitchen.mouseTouchDown(512, 543, true, 0, 0);
    ASSERT_TRUE(kitchen.menu.root->children[1]->active);
    // This press is about 375 px from the origin, on the leaf ring, and it picks the second bass
    // leaf.
    kitchen.mouseTouchDown(627.88f, 411.35f, true, 0, 0);
    ASSERT_EQ(kitchen.menu.getDraggedNodes().size(), 1u);
    EXPECT_EQ(kitchen.menu.getDraggedNodes()[0]->fileName, "sound/Funk_Bass.aif");
}

TEST_F(KitchenTest, DrawShowsStovetopsThenMenuThenBackgroundPoints) {
    // This recorder is a local; KitchenTest::TearDown unsets it before it is destroyed.
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    kitchen.draw();
    const size_t withoutPoints = recorder.commands.size();
    ASSERT_GT(withoutPoints, 0u);
    EXPECT_EQ(recorder.commands.front().radius, 256);  // stovetop 0's pot first

    recorder.commands.clear();
    kitchen.mouseTouchDown(256, 576, true, 0, 0);
    kitchen.draw();
    // The background point adds exactly one command after the stovetops and the menu, drawn back
    // at window pixels 0.25 × 1024 and 0.75 × 768.
    ASSERT_EQ(recorder.commands.size(), withoutPoints + 1);
    const auto& point = recorder.commands.back();
    EXPECT_EQ(point.kind, ofRecordingRenderer::CIRCLE);
    expectVec(point.points.at(0), ofVec3f(256, 576, 0));
    EXPECT_EQ(point.radius, 20.0f);
    EXPECT_TRUE(point.style.fill);
    EXPECT_EQ(point.style.color, ofColor(255, 255, 255, 255));
}

TEST(ScreenshotName, PadsEveryPartButTheYear) {
    const struct {
        int year, month, day, hours, minutes, seconds;
        const char* name;
    } cases[] = {
        {2012, 1, 5, 9, 3, 7, "screenshot_20120105_09h03m07s.png"},
        {2012, 12, 31, 23, 59, 59, "screenshot_20121231_23h59m59s.png"},
        {2013, 1, 1, 0, 0, 0, "screenshot_20130101_00h00m00s.png"},
        {987, 10, 10, 10, 10, 10, "screenshot_9871010_10h10m10s.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metaphorKitchen::screenshotFileName(c.year, c.month, c.day, c.hours, c.minutes, c.seconds), c.name);
    }
}

class ScreenshotTest : public KitchenTest {
protected:
    void SetUp() override {
        KitchenTest::SetUp();
        // A folder named after the process id, emptied before use, keeps earlier runs and parallel
        // runs out of the file count.
        folder = fs::temp_directory_path() / ("kitchen-screenshots-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        previousRoot = ofGetDataPathRoot();
        // The data path root is redirected so the screenshot is written into the folder; TearDown
        // restores the previous root.
        ofSetDataPathRoot(folder.string());
        ofSetRenderer(&recorder);
    }
    void TearDown() override {
        ofSetDataPathRoot(previousRoot);
        fs::remove_all(folder);
        KitchenTest::TearDown();
    }
    std::vector<fs::path> written() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        return files;
    }

    fs::path folder;
    std::string previousRoot;
    ofRecordingRenderer recorder;
};

TEST_F(ScreenshotTest, OnlyLowerCaseSWritesA400By300Picture) {
    // 27 is escape, and 256 + 's' checks that a key code above the character range is not taken
    // for 's'.
    for (int key : {int('S'), int('r'), int('a'), 27, 256 + 's'}) kitchen.keyPressed(key);
    EXPECT_TRUE(written().empty());

    // The window is resized to 640 by 480, yet the picture is 400 by 300, so its size does not
    // follow the window.
    ofSetWindowSizeForTesting(640, 480);
    kitchen.keyPressed('s');
    const auto files = written();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("screenshot_", 0), 0u);
    EXPECT_EQ(files[0].extension(), ".png");
    // The length equals that of a name with a four-digit year, without depending on the date of
    // the run.
    EXPECT_EQ(name.size(), std::string("screenshot_20120105_09h03m07s.png").size());

    ofImage picture;
    ASSERT_TRUE(picture.loadImage(files[0].string()));
    EXPECT_EQ(picture.getWidth(), 400);
    EXPECT_EQ(picture.getHeight(), 300);
}

}  // namespace
