// The pot: beat steps seen through the lists and the loops' beat counters, grabbing,
// moving and releasing with exact values, the holds' lifetime, and drawing; then what its
// beat steps, gains, exit and removals ask of the sound library (the recording stand-in).
#include <gtest/gtest.h>

#include <cmath>

#include "PotSoundCalls.h"
#include "PotTestSupport.h"
#include "testApp.h"

using namespace pottest;
using MirelHelpers::LOOP_BASS;
using MirelHelpers::LOOP_DRUMS;
using MirelHelpers::LOOP_LEAD;
using MirelHelpers::LOOP_ROOT;

namespace {

// Each test gets a fresh pot at the shared centre with radius 256. KitchenFixture supplies the
// recorder that the drawing tests read.
class PotTest : public KitchenFixture {
protected:
    // Passing true means x and y are pixels. TouchNormalisedPointsGrabToo passes false with window
    // fractions instead. press and move return whether the pot consumed the event.
    bool press(float x, float y) { return pot.mouseTouchDown(x, y, true, 0, 0); }
    bool move(float x, float y) { return pot.mouseTouchMoved(x, y, true, 0, 0); }
    void release(float x, float y) { pot.mouseTouchUp(x, y, true, 0, 0); }

    // Loops are told apart by their x position.
    static std::vector<float> xs(const std::list<ofxCookableNode>& loops) {
        std::vector<float> out;
        for (const ofxCookableNode& l : loops) out.push_back(l.getOrigin().x);
        return out;
    }

    // Records a failure without stopping the test when there isn't exactly one drum loop, then
    // returns the front one. Tests call it only after steps that should leave a single drum loop.
    const ofxCookableNode& onlyDrum() const {
        EXPECT_EQ(pot.getDrums().size(), 1u);
        return pot.getDrums().front();
    }

    // ConstructionAndPlaceholder finds msPerBeat 500 on a pot built with 120, the same as on the
    // placeholder.
    ofxPot pot{kPotColour, kPotRadius, kPotCentre, 120};
};

// ---- construction and geometry ----

TEST_F(PotTest, ConstructionAndPlaceholder) {
    // lastBeat starts at 0, so a first update(0) is not a change of index and runs no step.
    EXPECT_EQ(pot.msPerBeat, 500);
    EXPECT_EQ(pot.lastBeat, 0);
    EXPECT_FLOAT_EQ(pot.volume, 1.0f);
    EXPECT_FALSE(pot.centreOccupied);
    EXPECT_EQ(pot.getOrigin(), kPotCentre);
    EXPECT_EQ(pot.originInit, kPotCentre);

    // Default construction gives colour 0, radius 1 and an origin at zero.
    ofxPot placeholder;
    EXPECT_EQ(placeholder.color, 0);
    EXPECT_EQ(placeholder.getRadius(), 1);
    EXPECT_EQ(placeholder.getOrigin(), ofVec3f(0, 0, 0));
    EXPECT_EQ(placeholder.msPerBeat, 500);
}

TEST_F(PotTest, RimBelongsToThePot) {
    // isPointInside takes window fractions: 0.5 and 256/kH map to the centre (512, 256). 768/kW is
    // 512 + 256, exactly the radius, and counts as inside; 769 does not.
    EXPECT_TRUE(pot.isPointInside(ofVec3f(0.5f, 256.0f / kH, 0)));
    EXPECT_TRUE(pot.isPointInside(ofVec3f(768.0f / kW, 256.0f / kH, 0)));  // on the rim
    EXPECT_FALSE(pot.isPointInside(ofVec3f(769.0f / kW, 256.0f / kH, 0)));
    EXPECT_TRUE(pot.isPointInside(ofVec3f(0.5f, 256.0f / kH, 99)));  // z ignored
}

TEST_F(PotTest, DragPlacesPotAndLoopsAtRememberedPlacesPlusOffset) {
    // Each drag sets the pot and every loop to its remembered place plus this offset. The pot ends
    // at 512 + 10, 256 + 20 and the loop at 500 + 10, 250 + 20.
    pot.addCookElement(loopAt(LOOP_DRUMS, 500, 250));
    pot.drag(ofVec3f(100, -50, 3));
    pot.drag(ofVec3f(10, 20, 0));  // pans never accumulate
    EXPECT_EQ(pot.getOrigin(), ofVec3f(522, 276, 0));
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(510, 270, 0));
}

TEST_F(PotTest, AddCookElementFilesByTypeAndDropsOthers) {
    // Each type list keeps arrival order. LOOP_ROOT and a value outside the named types land in
    // none of the three lists.
    pot.addCookElement(loopAt(LOOP_BASS, 1, 0));
    pot.addCookElement(loopAt(LOOP_DRUMS, 2, 0));
    pot.addCookElement(loopAt(LOOP_LEAD, 3, 0));
    pot.addCookElement(loopAt(LOOP_DRUMS, 4, 0));
    pot.addCookElement(loopAt(LOOP_ROOT, 5, 0));
    pot.addCookElement(loopAt(MirelHelpers::MIREL_LOOPTYPE(7), 6, 0));
    EXPECT_EQ(xs(pot.getDrums()), (std::vector<float>{2, 4}));
    EXPECT_EQ(xs(pot.getBass()), (std::vector<float>{1}));
    EXPECT_EQ(xs(pot.getLead()), (std::vector<float>{3}));
}

// ---- beat steps ----

TEST_F(PotTest, FirstStepComesAtIndexOne) {
    // update takes the beat index, and a step runs only when the index differs from lastBeat, so
    // five frames at 0 change nothing.
    pot.addCookElement(loopAt(LOOP_DRUMS, 500, 250));
    for (int frame = 0; frame < 5; ++frame) pot.update(0);
    EXPECT_EQ(onlyDrum().currLoopBeat, 0u);
    pot.update(1);
    EXPECT_EQ(pot.lastBeat, 1);
    EXPECT_EQ(onlyDrum().currLoopBeat, 1u);
}

TEST_F(PotTest, SameIndexRunsNoStepAlsoAfterAWholeCycle) {
    // The first update(3) differs from lastBeat 0 and counts beat 1; repeating 3 is not a change.
    pot.addCookElement(loopAt(LOOP_DRUMS, 500, 250));
    pot.update(3);
    pot.update(3);
    EXPECT_EQ(onlyDrum().currLoopBeat, 1u);
    // A stall of sixteen beats brings the index back to 3: no step.
    pot.update(3);
    EXPECT_EQ(onlyDrum().currLoopBeat, 1u);
    pot.update(4);
    EXPECT_EQ(onlyDrum().currLoopBeat, 2u);
}

TEST_F(PotTest, SecondLoopOfATypeReplacesTheFirstAtTheNextStep) {
    // A newly added loop waits in the list behind the playing one until the next step. That step
    // drops the front and starts the new loop with its count at 0.
    pot.addCookElement(loopAt(LOOP_DRUMS, 100, 250));
    pot.update(1);
    pot.addCookElement(loopAt(LOOP_DRUMS, 200, 250));
    pot.update(1);  // same beat: nothing yet
    EXPECT_EQ(xs(pot.getDrums()), (std::vector<float>{100, 200}));
    pot.update(2);
    EXPECT_EQ(xs(pot.getDrums()), (std::vector<float>{200}));
    EXPECT_EQ(onlyDrum().currLoopBeat, 0u);  // not counted in the step that started it
    pot.update(3);
    EXPECT_EQ(onlyDrum().currLoopBeat, 1u);
}

TEST_F(PotTest, ThreeLoopsOfOneTypeGoOnePerStep) {
    // Each step drops only the front of a type's list. With three queued, the 100 loop leaves at
    // beat 1 and the 200 loop at beat 2, so the last one starts counting at beat 3.
    for (float x : {100.0f, 200.0f, 300.0f}) pot.addCookElement(loopAt(LOOP_LEAD, x, 250));
    pot.update(1);
    EXPECT_EQ(xs(pot.getLead()), (std::vector<float>{200, 300}));
    pot.update(2);
    EXPECT_EQ(xs(pot.getLead()), (std::vector<float>{300}));
    EXPECT_EQ(pot.getLead().front().currLoopBeat, 0u);
    pot.update(3);
    EXPECT_EQ(pot.getLead().front().currLoopBeat, 1u);
}

TEST_F(PotTest, TypesAreSteppedIndependently) {
    // Bass is counted at both steps, reaching 2, while the drums change hands. The empty lead list
    // is stepped without effect.
    pot.addCookElement(loopAt(LOOP_DRUMS, 100, 250));
    pot.addCookElement(loopAt(LOOP_BASS, 150, 250));
    pot.update(1);
    pot.addCookElement(loopAt(LOOP_DRUMS, 200, 250));
    pot.update(2);
    EXPECT_EQ(xs(pot.getDrums()), (std::vector<float>{200}));
    EXPECT_EQ(xs(pot.getBass()), (std::vector<float>{150}));
    EXPECT_EQ(pot.getBass().front().currLoopBeat, 2u);
    EXPECT_TRUE(pot.getLead().empty());
}

// ---- grabbing ----

TEST_F(PotTest, PressResults) {
    // Each case builds its own pot, so no hold or state from one case reaches the next.
    struct Case {
        const char* what;
        float x, y;
        bool consumed;
        size_t held;
    };
    // A press inside or on the rim is consumed even when it grabs nothing. Outside the rim, only a
    // loop under the point makes the press consumed.
    const Case cases[] = {
        {"inside the rim on no loop", 512, 300, true, 0},
        {"outside the rim on no loop", 900, 700, false, 0},
        {"on the rim", 768, 256, true, 0},
    };
    for (const Case& c : cases) {
        ofxPot fresh(kPotColour, kPotRadius, kPotCentre, 120);
        EXPECT_EQ(fresh.mouseTouchDown(c.x, c.y, true, 0, 0), c.consumed) << c.what;
        EXPECT_EQ(fresh.getGrabbed().size(), c.held) << c.what;
    }
}

TEST_F(PotTest, PressOnALoopReachingOverTheRimIsConsumed) {
    // The loop's centre sits on the rim. The press 32 px to its right is outside the rim but
    // within the loop, and the hold stored is the address of that list element.
    pot.addCookElement(loopAt(LOOP_BASS, 768, 256));
    EXPECT_TRUE(press(800, 256));  // outside the rim, on the loop
    ASSERT_EQ(pot.getGrabbed().size(), 1u);
    EXPECT_EQ(pot.getGrabbed()[0], &pot.getBass().front());
}

TEST_F(PotTest, PressGrabsDrumsBeforeBassAndTheOlderOfTwo) {
    // All three loops lie under (512, 300), but one press takes one loop. Drums are searched
    // before bass, and within the drum list the front one, at 510, wins.
    pot.addCookElement(loopAt(LOOP_BASS, 512, 300));
    pot.addCookElement(loopAt(LOOP_DRUMS, 510, 300));
    pot.addCookElement(loopAt(LOOP_DRUMS, 514, 300));
    EXPECT_TRUE(press(512, 300));
    ASSERT_EQ(pot.getGrabbed().size(), 1u);
    EXPECT_EQ(pot.getGrabbed()[0], &pot.getDrums().front());
}

TEST_F(PotTest, TouchNormalisedPointsGrabToo) {
    pot.addCookElement(loopAt(LOOP_LEAD, 512, 300));
    // With false, x and y are window fractions, here the pixel point (512, 300).
    EXPECT_TRUE(pot.mouseTouchDown(0.5f, 300.0f / kH, false, 0, 17));
    EXPECT_EQ(pot.getGrabbed().size(), 1u);
}

TEST_F(PotTest, TwoPressesHoldTwiceAndOneReleaseEndsBoth) {
    // Both presses land on the same loop, so grabbed holds its address twice. A release on that
    // loop clears every hold of it at once.
    pot.addCookElement(loopAt(LOOP_DRUMS, 512, 300));
    press(512, 300);
    press(515, 305);
    EXPECT_EQ(pot.getGrabbed().size(), 2u);
    release(512, 300);
    EXPECT_TRUE(pot.getGrabbed().empty());
    EXPECT_EQ(pot.getDrums().size(), 1u);  // released inside the rim: it stays
}

TEST_F(PotTest, ReleaseOffTheHeldLoopKeepsTheHold) {
    // A release on no loop inside the rim neither removes anything nor lets go of the hold.
    pot.addCookElement(loopAt(LOOP_DRUMS, 512, 300));
    press(512, 300);
    release(300, 300);  // inside the rim, not on the loop
    EXPECT_EQ(pot.getGrabbed().size(), 1u);
}

// ---- moving ----

TEST_F(PotTest, MoveSetsVolumeAndLowpassFromThePlaceInThePot) {
    // The cases fit volume = 1.5 × (1 − d / 256), with d the distance from the centre, and lowpass
    // = 0.5 + (256 − y) / 512, neither clamped. At 832, d is 320, so volume is 1.5 × (1 − 1.25) =
    // −0.375; at y = −128, lowpass is 0.5 + 384/512 = 1.25.
    struct Case {
        const char* where;
        float x, y, volume, lowpass;
    };
    const Case cases[] = {
        {"centre", 512, 256, 1.5f, 0.5f},
        {"top of the rim", 512, 0, 0.0f, 1.0f},
        {"bottom of the rim", 512, 512, 0.0f, 0.0f},
        {"right of the rim, outside", 832, 256, -0.375f, 0.5f},
        {"above the pot", 512, -128, -0.75f, 1.25f},
    };
    for (const Case& c : cases) {
        ofxPot p(kPotColour, kPotRadius, kPotCentre, 120);
        p.addCookElement(loopAt(LOOP_DRUMS, c.x, c.y));
        // The loop sits exactly where the press and move land, so the move leaves it in place and
        // only recomputes its values.
        ASSERT_TRUE(p.mouseTouchDown(c.x, c.y, true, 0, 0)) << c.where;
        EXPECT_FALSE(p.mouseTouchMoved(c.x, c.y, true, 0, 0)) << c.where;  // never consumed
        const ofxCookableNode& loop = p.getDrums().front();
        EXPECT_NEAR(loop.volume, c.volume, 1e-6) << c.where;
        EXPECT_NEAR(loop.lowpass, c.lowpass, 1e-6) << c.where;
    }
}

TEST_F(PotTest, MoveChoosesTheBeatRepeatByQuadrantOfTheInnerHalf) {
    struct Case {
        const char* where;
        float x, y;
        unsigned beats;
    };
    // The inner half means closer than 128 px, half the radius. Screen y grows downward, so upper
    // right (50, −52 from the centre) gives 1, and going clockwise on screen doubles it to 2, 4
    // and 8. A point on either axis, including the centre, or a point farther out gets 0.
    const Case cases[] = {
        {"upper right", 562, 204, 1},
        {"lower right", 562, 306, 2},
        {"lower left", 462, 306, 4},
        {"upper left", 462, 204, 8},
        {"exactly half the radius out", 640, 256, 0},
        {"on the horizontal line", 600, 256, 0},
        {"on the vertical line", 512, 300, 0},
        {"the centre", 512, 256, 0},
        {"outer half", 700, 150, 0},
    };
    for (const Case& c : cases) {
        ofxPot p(kPotColour, kPotRadius, kPotCentre, 120);
        p.addCookElement(loopAt(LOOP_BASS, c.x, c.y));
        // The press only grabs; loopBeats is set by the move.
        p.mouseTouchDown(c.x, c.y, true, 0, 0);
        p.mouseTouchMoved(c.x, c.y, true, 0, 0);
        EXPECT_EQ(p.getBass().front().loopBeats, c.beats) << c.where;
    }
}

TEST_F(PotTest, MoveOutOfTheInnerHalfEndsTheRepeat) {
    // Each move goes at most about 36 px, so every point stays on the loop, which follows only
    // while the point is on it. The last point is past half the radius, so the repeat drops to 0.
    pot.addCookElement(loopAt(LOOP_DRUMS, 562, 204));
    press(562, 204);
    move(562, 204);
    EXPECT_EQ(onlyDrum().loopBeats, 1u);
    move(562, 180);
    move(580, 150);
    move(600, 120);  // 163 px from the centre
    EXPECT_EQ(onlyDrum().loopBeats, 0u);
}

TEST_F(PotTest, HeldLoopFollowsOnlyWhileThePointIsOnIt) {
    pot.addCookElement(loopAt(LOOP_DRUMS, 400, 300));
    press(400, 300);
    move(430, 300);
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(430, 300, 0));
    EXPECT_EQ(onlyDrum().getOriginInit(), ofVec3f(430, 300, 0));  // no running app: unpanned
    const float volume = onlyDrum().volume;
    move(700, 600);  // off the loop: nothing changes
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(430, 300, 0));
    EXPECT_FLOAT_EQ(onlyDrum().volume, volume);
    move(450, 300);  // back on it: it follows again
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(450, 300, 0));
}

// Two loops held by two presses, one point on both: each of them follows it.
TEST_F(PotTest, EveryHeldLoopUnderThePointFollows) {
    // The drums sit at 400 and the bass at 480. 360 is 40 px from the drums and 120 px from the
    // bass, 520 is the reverse, and 440 is 40 px from each, so one point lies on both.
    pot.addCookElement(loopAt(LOOP_DRUMS, 400, 300));
    pot.addCookElement(loopAt(LOOP_BASS, 480, 300));
    press(360, 300);  // on the drums alone
    press(520, 300);  // on the bass alone
    ASSERT_EQ(pot.getGrabbed().size(), 2u);
    move(440, 310);
    EXPECT_EQ(pot.getDrums().front().getOrigin(), ofVec3f(440, 310, 0));
    EXPECT_EQ(pot.getBass().front().getOrigin(), ofVec3f(440, 310, 0));
}

TEST_F(PotTest, MovedLoopIsRememberedInTheUnpannedKitchen) {
    // With an app running, the stored place subtracts the kitchen's pan. bgOffset is in window
    // fractions: 0.25 × 1024 = 256 and 0.5 × 768 = 384.
    testApp app;
    app.kitchen.bgOffset = ofVec3f(0.25f, 0.5f, 0);
    ofSetAppPtr(&app);
    pot.addCookElement(loopAt(LOOP_DRUMS, 400, 300));
    press(400, 300);
    move(430, 306);
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(430, 306, 0));
    EXPECT_EQ(onlyDrum().getOriginInit(), ofVec3f(430 - 256, 306 - 384, 0));
    // The pan that the kitchen applies next puts it back under the pointer.
    pot.drag(ofVec3f(256, 384, 0));
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(430, 306, 0));
    // The app pointer is cleared again so later tests run with no app and see unpanned stored
    // places.
    ofSetAppPtr(nullptr);
}

TEST_F(PotTest, LoopsThatAreNotHeldNeverMove) {
    // Without a press there is no hold, so the move changes neither place nor volume.
    pot.addCookElement(loopAt(LOOP_DRUMS, 400, 300));
    move(410, 300);
    EXPECT_EQ(onlyDrum().getOrigin(), ofVec3f(400, 300, 0));
    EXPECT_FLOAT_EQ(onlyDrum().volume, 1.0f);
}

TEST_F(PotTest, CentreFlagTrailsTheMoveByOneEvent) {
    // The flag is judged from the held loop's place before it moves. 114 px counts as near the
    // centre; the next move judges from 420, which is 164 px out, and clears the flag.
    pot.addCookElement(loopAt(LOOP_DRUMS, 512, 370));  // 114 px from the centre
    press(512, 370);
    EXPECT_FALSE(pot.centreOccupied);  // only moves change it
    move(512, 420);                    // judged from where the loop was
    EXPECT_TRUE(pot.centreOccupied);
    EXPECT_EQ(onlyDrum().getOrigin().y, 420);
    move(100, 700);  // a move on no loop still re-evaluates
    EXPECT_FALSE(pot.centreOccupied);
}

// ---- releasing and the holds' lifetime ----

TEST_F(PotTest, ReleaseOutsideTheRimRemovesEveryLoopUnderThePoint) {
    // The three loops at 800 to 810 all lie under 805, which is 37 px past the rim. Release
    // removes each of them, held or not, together with every hold on them; the lead at 500 is far
    // from the point.
    pot.addCookElement(loopAt(LOOP_DRUMS, 800, 256));
    pot.addCookElement(loopAt(LOOP_BASS, 805, 256));
    pot.addCookElement(loopAt(LOOP_LEAD, 810, 256));
    pot.addCookElement(loopAt(LOOP_LEAD, 500, 256));
    press(805, 256);  // holds the drum loop
    release(805, 256);
    EXPECT_TRUE(pot.getDrums().empty());
    EXPECT_TRUE(pot.getBass().empty());
    EXPECT_EQ(xs(pot.getLead()), (std::vector<float>{500}));
    EXPECT_TRUE(pot.getGrabbed().empty());
}

TEST_F(PotTest, ReleaseInsideTheRimRemovesNothing) {
    // 700 is 188 px from the centre, so inside the rim. Without a press there is no hold either.
    pot.addCookElement(loopAt(LOOP_DRUMS, 700, 256));
    release(700, 256);
    EXPECT_EQ(pot.getDrums().size(), 1u);
}

// Holds point straight at the loops: they must survive appends and removals elsewhere and
// go with their loop. The sanitizer build turns any stale hold into a failure here.
TEST_F(PotTest, HoldsSurviveAppendsAndRemovalsAndGoWithTheirLoop) {
    // Holds are raw addresses of list elements: getGrabbed()[0] is compared with &front(). An
    // element of a std::list keeps its address while other elements are inserted or erased.
    pot.addCookElement(loopAt(LOOP_BASS, 450, 300));
    pot.addCookElement(loopAt(LOOP_DRUMS, 600, 300));
    press(450, 300);
    press(600, 300);
    // The lead loops at y 700 are at least 444 px below the centre, outside the rim, so each
    // release there removes whatever lies under it.
    for (int i = 0; i < 50; ++i) pot.addCookElement(loopAt(LOOP_LEAD, 100 + i, 700));
    for (int i = 0; i < 50; ++i) release(100 + i, 700);  // outside the rim: each leaves
    EXPECT_TRUE(pot.getLead().empty());
    ASSERT_EQ(pot.getGrabbed().size(), 2u);
    EXPECT_EQ(pot.getGrabbed()[0], &pot.getBass().front());

    // A newer drum loop replaces the held one at the next step: its hold goes with it.
    pot.addCookElement(loopAt(LOOP_DRUMS, 620, 300));
    // The step drops the held drum loop at 600 together with its hold, leaving the bass hold as
    // the only one.
    pot.update(1);
    ASSERT_EQ(pot.getGrabbed().size(), 1u);
    EXPECT_EQ(pot.getGrabbed()[0], &pot.getBass().front());

    // The bass follows to 455 and the draw walks the remaining hold. Then 620 is 165 px from the
    // bass, off it, so no held loop moves.
    move(455, 300);
    pot.draw();
    move(620, 300);  // the new drum loop is not held
    EXPECT_EQ(pot.getDrums().front().getOrigin().x, 620);
    EXPECT_EQ(pot.getBass().front().getOrigin().x, 455);
}

// Every path that walks the holds, right after held loops left in each way a loop can.
TEST_F(PotTest, MovesDrawsAndReleasesAfterHeldLoopsLeave) {
    // The drum at 600 is held once and the lead at 790, outside the rim, twice. The drum then
    // leaves by replacement at a step and the lead by a normalised release outside the rim, before
    // the moves, draw and release run.
    pot.addCookElement(loopAt(LOOP_DRUMS, 600, 300));
    pot.addCookElement(loopAt(LOOP_LEAD, 790, 256));
    press(600, 300);
    press(790, 256);
    press(790, 256);
    pot.addCookElement(loopAt(LOOP_DRUMS, 300, 300));
    pot.update(1);                                            // replaces the held drum loop
    pot.mouseTouchUp(790.0f / kW, 256.0f / kH, false, 0, 3);  // the lead loop leaves outside the rim
    move(600, 300);
    move(790, 256);
    pot.draw();
    release(600, 300);
    EXPECT_TRUE(pot.getGrabbed().empty());
    EXPECT_EQ(xs(pot.getDrums()), (std::vector<float>{300}));
    EXPECT_TRUE(pot.getLead().empty());
}

TEST_F(PotTest, CopiesAndAssignmentsTakeTheLoopsButNoHolds) {
    // Copy construction and assignment carry the lists but start with grabbed empty. A copied hold
    // would still address the source pot's loops.
    pot.addCookElement(loopAt(LOOP_DRUMS, 500, 300));
    press(500, 300);

    ofxPot copy(pot);
    EXPECT_EQ(copy.getDrums().size(), 1u);
    EXPECT_TRUE(copy.getGrabbed().empty());

    ofxPot assigned;
    assigned.addCookElement(loopAt(LOOP_BASS, 500, 300));
    assigned.mouseTouchDown(500, 300, true, 0, 0);
    // Assignment replaces the target's bass list with the pot's, which is empty, drops the
    // target's own hold and takes the radius. The draw afterwards walks no holds.
    assigned = pot;
    EXPECT_TRUE(assigned.getGrabbed().empty());
    EXPECT_TRUE(assigned.getBass().empty());
    EXPECT_EQ(assigned.getRadius(), kPotRadius);
    assigned.draw();
    // Self-assignment leaves the loops in place.
    assigned = assigned;
    EXPECT_EQ(assigned.getDrums().size(), 1u);

    EXPECT_EQ(pot.getGrabbed().size(), 1u);  // the original keeps its hold
}

TEST_F(PotTest, MouseFormsForwardToTheTouchForms) {
    // The mouse forms take pixels. 800 is outside the rim, so releasing the dragged loop at 810
    // removes it.
    pot.addCookElement(loopAt(LOOP_DRUMS, 800, 256));
    pot.mousePressed(800, 256, 0);
    EXPECT_EQ(pot.getGrabbed().size(), 1u);
    pot.mouseDragged(810, 256, 0);
    EXPECT_EQ(onlyDrum().getOrigin().x, 810);
    pot.mouseReleased(810, 256, 0);
    EXPECT_TRUE(pot.getDrums().empty());
}

// ---- drawing ----

TEST_F(PotTest, PulseAlphaFallsFromOpaqueToHalfOverEachBeat) {
    // Drawing reads the elapsed time, and the alpha repeats every 500 ms beat, so 12000 (24 beats)
    // and 12499 match 0 and 499. The cases fit 255 × 2^(−t/500) for t ms into the beat: 250 ms
    // gives 255 × 0.707 ≈ 180.
    struct Case {
        long millis;
        int alpha;
    };
    const Case cases[] = {{0, 255}, {499, 128}, {500, 255}, {250, 180}, {12000, 255}, {12499, 128}};
    for (const Case& c : cases) {
        // Clearing the commands for each case makes commands[0] this draw's disc, the first thing
        // drawn.
        recorder.commands.clear();
        ofSetElapsedTimeMillisForTesting(c.millis);
        pot.draw();
        ASSERT_FALSE(recorder.commands.empty());
        const Command& disc = recorder.commands[0];
        EXPECT_EQ(disc.kind, ofRecordingRenderer::CIRCLE);
        EXPECT_EQ(disc.points[0], kPotCentre);
        EXPECT_EQ(disc.radius, 256);
        EXPECT_TRUE(disc.style.fill);
        EXPECT_EQ(disc.style.color, ofColor(50, 50, 50, c.alpha)) << c.millis << " ms";
    }
}

// Sixteen beats make one turn of the rim, 22.5° apart, starting at the top and going clockwise on
// screen. Beat 2 is at 45°, 256 × sin 45° ≈ 181.019 along each axis from the centre.
TEST_F(PotTest, BeatDotGoesClockwiseFromTheTop) {
    struct Case {
        int beat;
        float x, y;
    };
    const Case cases[] = {
        {0, 512, 0}, {4, 768, 256}, {8, 512, 512}, {12, 256, 256}, {2, 512 + 181.01934f, 256 - 181.01934f}};
    for (const Case& c : cases) {
        ofxPot p(kPotColour, kPotRadius, kPotCentre, 120);
        // update sets lastBeat to the index, and lastBeat places the dot. Beat 0 runs no step but
        // still draws the dot at the top.
        p.update(c.beat);
        recorder.commands.clear();
        p.draw();
        ASSERT_GE(recorder.commands.size(), 2u);
        const Command& dot = recorder.commands[1];
        EXPECT_EQ(dot.kind, ofRecordingRenderer::CIRCLE);
        EXPECT_NEAR(dot.points[0].x, c.x, 1e-3) << "beat " << c.beat;
        EXPECT_NEAR(dot.points[0].y, c.y, 1e-3) << "beat " << c.beat;
        EXPECT_FLOAT_EQ(dot.radius, 12.8f);
        EXPECT_EQ(dot.style.color, ofColor(50, 50, 50, 255));
        EXPECT_TRUE(dot.style.fill);
    }
}

TEST_F(PotTest, CrossShowsWhileALoopSatNearTheCentreAtTheLastMove) {
    // No loop has been near the centre at a move yet, so no cross is drawn.
    pot.draw();
    EXPECT_TRUE(commandsOf(ofRecordingRenderer::LINE).empty());

    pot.addCookElement(loopAt(LOOP_DRUMS, 520, 260));
    // A move on no loop still sets the flag, here from the loop about 8.9 px from the centre. The
    // cross spans half the radius each way: 384 to 640 across and 128 to 384 down.
    move(0, 0);
    recorder.commands.clear();
    pot.draw();
    const std::vector<Command> lines = commandsOf(ofRecordingRenderer::LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points[0], ofVec3f(384, 256, 0));
    EXPECT_EQ(lines[0].points[1], ofVec3f(640, 256, 0));
    EXPECT_EQ(lines[1].points[0], ofVec3f(512, 128, 0));
    EXPECT_EQ(lines[1].points[1], ofVec3f(512, 384, 0));
    EXPECT_EQ(lines[0].style.color, ofColor(185, 185, 185, 255));
    EXPECT_EQ(lines[0].style.lineWidth, 2);
}

TEST_F(PotTest, LoopsAreDrawnFilledInTypeOrder) {
    // The loops are added as lead, drums, bass. Their point counts of 4, 5 and 6 tell their shapes
    // apart, so the order of shapes is the drawing order. Each shape is filled with alpha 75
    // whatever colour it was given.
    pot.addCookElement(loopAt(LOOP_LEAD, 300, 300, 60, ofColor(0, 0, 255)));
    pot.addCookElement(loopAt(LOOP_DRUMS, 400, 300, 60, ofColor(255, 0, 0)));
    pot.addCookElement(loopAt(LOOP_BASS, 500, 300, 60, ofColor(0, 255, 0)));
    pot.draw();
    const std::vector<Command> shapes = commandsOf(ofRecordingRenderer::SHAPE);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].points.size(), 4u);
    EXPECT_EQ(shapes[1].points.size(), 5u);
    EXPECT_EQ(shapes[2].points.size(), 6u);
    for (const Command& s : shapes) {
        EXPECT_TRUE(s.style.fill);
        EXPECT_EQ(s.style.color.a, 75);
    }
}

TEST_F(PotTest, HeldLoopInsideTheRimGetsARingAsWideAndOpaqueAsItIsLoud) {
    // The ring circles the pot's centre through the loop, 100 px out. Its width is 10 × volume (12
    // here) and its alpha 255 × volume, capped at 255. A press leaves the volume as set; only
    // moves change it.
    ofxCookableNode loud = loopAt(LOOP_DRUMS, 612, 256, 60, ofColor(171, 0, 171));
    loud.volume = 1.2f;
    loud.setLowpass(0.5f);
    pot.addCookElement(loud);
    press(612, 256);
    pot.draw();

    // After the disc, the dot and the loop itself: ring, then star.
    ASSERT_EQ(recorder.commands.size(), 5u);
    const Command& ring = recorder.commands[3];
    EXPECT_EQ(ring.kind, ofRecordingRenderer::CIRCLE);
    EXPECT_EQ(ring.points[0], kPotCentre);
    EXPECT_FLOAT_EQ(ring.radius, 100);
    EXPECT_FALSE(ring.style.fill);
    EXPECT_FLOAT_EQ(ring.style.lineWidth, 12);
    EXPECT_EQ(ring.style.color, ofColor(171, 0, 171, 255));  // 306 asked, 255 the most there is

    const Command& star = recorder.commands[4];
    EXPECT_EQ(star.kind, ofRecordingRenderer::SHAPE);
    EXPECT_EQ(star.points.size(), 16u);
    EXPECT_TRUE(star.style.fill);
    EXPECT_NEAR(star.points[0].x, 612 + 18, 1e-4);
}

TEST_F(PotTest, QuietHeldLoopRingAlphaFollowsTheVolume) {
    // 255 × 0.5 = 127.5 comes out as alpha 127, and the width is 10 × 0.5 = 5.
    ofxCookableNode quiet = loopAt(LOOP_DRUMS, 612, 256);
    quiet.volume = 0.5f;
    pot.addCookElement(quiet);
    press(612, 256);
    pot.draw();
    const Command& ring = recorder.commands[3];
    EXPECT_FLOAT_EQ(ring.style.lineWidth, 5);
    EXPECT_EQ(ring.style.color.a, 127);
}

TEST_F(PotTest, HeldLoopOutsideTheRimGetsNoRingNorStar) {
    // 790 is outside the rim, so the held loop is drawn plainly, with no ring and no star.
    pot.addCookElement(loopAt(LOOP_DRUMS, 790, 256));
    press(790, 256);
    pot.draw();
    EXPECT_EQ(recorder.commands.size(), 3u);  // disc, dot, the loop
}

TEST_F(PotTest, LoopHeldTwiceGetsRingAndStarTwice) {
    // Rings and stars come one per hold, not one per loop. The circles are the disc, the dot and
    // two rings; the shapes are the loop and two stars.
    pot.addCookElement(loopAt(LOOP_DRUMS, 612, 256));
    press(612, 256);
    press(612, 256);
    pot.draw();
    EXPECT_EQ(commandsOf(ofRecordingRenderer::CIRCLE).size(), 4u);
    EXPECT_EQ(commandsOf(ofRecordingRenderer::SHAPE).size(), 3u);
}

// ---- what the pot asks of the sound library ----

class PotSoundTest : public SoundCallsFixture {
protected:
    // Creates a loop with a sound file at (500, 300) and sets its own volume before handing it to
    // the pot.
    void add(MirelHelpers::MIREL_LOOPTYPE type, const char* file, float volume = 1.0f) {
        ofxCookableNode loop = loopAt(type, 500, 300, 60, ofColor(255, 0, 0), file);
        loop.volume = volume;
        pot.addCookElement(loop);
    }
    // Keeps only the calls that start, stop or release a sound. rfind at position 0 tests for a
    // prefix.
    static Calls starts(const Calls& calls) {
        Calls out;
        for (const std::string& c : calls)
            if (c.rfind("FMOD_System_PlaySound", 0) == 0 || c.rfind("FMOD_Channel_Stop", 0) == 0 ||
                c.rfind("FMOD_Sound_Release", 0) == 0)
                out.push_back(c);
        return out;
    }

    ofxPot pot{kPotColour, kPotRadius, kPotCentre, 120};
};

TEST_F(PotSoundTest, FirstStepStartsALoneLoopAndAReplacementStopsTheOldOneFirst) {
    add(LOOP_DRUMS, "sound/a.aif");
    pot.update(0);
    EXPECT_TRUE(starts(takeFmodCalls()).empty());  // waiting for the first change of the index
    pot.update(1);
    EXPECT_EQ(starts(takeFmodCalls()), (Calls{"FMOD_System_PlaySound(sys, -1, sound1, 0) -> channel1"}));
    pot.update(2);  // still playing: only counted
    EXPECT_TRUE(starts(takeFmodCalls()).empty());

    // A second drums loop queues behind the playing one. takeFmodCalls discards the calls made
    // while adding it.
    add(LOOP_DRUMS, "sound/b.aif");
    takeFmodCalls();
    // The old channel is stopped and its sound released before the new sound plays, so the two
    // never overlap.
    pot.update(3);
    // Stopped, then destroyed with its sound (the unload stops it once more), then the next one.
    EXPECT_EQ(starts(takeFmodCalls()),
              (Calls{"FMOD_Channel_Stop(channel1)", "FMOD_Channel_Stop(channel1)", "FMOD_Sound_Release(sound1)",
                     "FMOD_System_PlaySound(sys, -1, sound2, 0) -> channel2"}));
}

TEST_F(PotSoundTest, ALoneLoopThatEndedStartsAgainAtEveryStep) {
    add(LOOP_BASS, "sound/a.aif");
    fmodScript().isPlaying = 0;  // a sound played once has reached its end
    // With nothing playing, each step starts the lone loop again, and counting continues, reaching
    // 3 after three steps.
    for (int beat = 1; beat <= 3; ++beat) {
        pot.update(beat);
        EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_System_PlaySound"), 1) << beat;
    }
    EXPECT_EQ(pot.getBass().front().currLoopBeat, 3u);
}

// A loop file is exactly its 32 beats long: at the step of its 32nd beat it may still be
// sounding its last milliseconds, and must start again then, not a beat later.
TEST_F(PotSoundTest, ALoneLoopInItsLastHalfBeatStartsAgainAtTheStep) {
    // The file is 800 frames over 32 beats, 25 frames a beat. Its last half beat starts at 787.5,
    // so 787 waits and 788 restarts; the count reaches 2 either way.
    struct Case {
        unsigned position;  // of 800 frames, i.e. 25 a beat
        bool startsAgain;
    };
    for (const Case c : {Case{0, false}, Case{400, false}, Case{787, false}, Case{788, true}, Case{799, true}}) {
        // Each case starts from a fresh recording and a fresh pot, so update(1) is again the first
        // step.
        freshRecording();
        ofxPot lone(kPotColour, kPotRadius, kPotCentre, 120);
        ofxCookableNode loop = loopAt(LOOP_LEAD, 500, 300, 60, ofColor(255, 0, 0), "sound/a.aif");
        lone.addCookElement(loop);
        lone.update(1);  // started
        takeFmodCalls();
        fmodScript().position = c.position;
        lone.update(2);
        EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_System_PlaySound"), c.startsAgain ? 1 : 0) << c.position;
        EXPECT_EQ(lone.getLead().front().currLoopBeat, 2u) << c.position;
    }
}

TEST_F(PotSoundTest, ALoopThatFailedToLoadIsCountedAndStaysSilent) {
    // The load fails when the loop is made. The loop still steps and counts to 3 but is never
    // played.
    fmodScript().createSoundResult = FMOD_ERR_FILE_NOTFOUND;
    add(LOOP_LEAD, "sound/missing.aif");
    for (int beat = 1; beat <= 3; ++beat) pot.update(beat);
    EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_System_PlaySound"), 0);
    EXPECT_EQ(pot.getLead().front().currLoopBeat, 3u);
}

TEST_F(PotSoundTest, EveryFrameEveryLoopGetsThePotsGain) {
    // Each channel's gain is the loop's volume times the pot's: 1.5 × 0.5 = 0.75, 1 × 0.5 = 0.5
    // and 0.2 × 0.5 = 0.1. The channels open in the order drums, bass, lead.
    pot.volume = 0.5f;
    add(LOOP_DRUMS, "sound/a.aif", 1.5f);
    add(LOOP_BASS, "sound/b.aif", 1.0f);
    add(LOOP_LEAD, "sound/c.aif", 0.2f);
    takeFmodCalls();
    pot.update(0);  // not started yet: the gains are stored, the system updated once per loop
    EXPECT_EQ(takeFmodCalls(),
              (Calls{"FMOD_System_Update(sys)", "FMOD_System_Update(sys)", "FMOD_System_Update(sys)"}));
    // At a step, each started channel gets its gain once when it starts and again in the per-frame
    // pass, so each channel appears twice.
    pot.update(1);  // each starts with the stored gain
    EXPECT_EQ(take({"FMOD_Channel_SetVolume"}),
              (Calls{"FMOD_Channel_SetVolume(channel1, 0.75)", "FMOD_Channel_SetVolume(channel2, 0.5)",
                     "FMOD_Channel_SetVolume(channel3, 0.1)", "FMOD_Channel_SetVolume(channel1, 0.75)",
                     "FMOD_Channel_SetVolume(channel2, 0.5)", "FMOD_Channel_SetVolume(channel3, 0.1)"}));
    pot.volume = 0.0f;
    // The same index runs no step, only the per-frame gain, which is now 0 for every channel.
    pot.update(1);
    EXPECT_EQ(take({"FMOD_Channel_SetVolume"}),
              (Calls{"FMOD_Channel_SetVolume(channel1, 0)", "FMOD_Channel_SetVolume(channel2, 0)",
                     "FMOD_Channel_SetVolume(channel3, 0)"}));
}

TEST_F(PotSoundTest, ExitUnloadsEveryLoopInTypeOrderAndKeepsThem) {
    // exit releases each of the three sounds once but keeps the loops in their lists. A second
    // exit, and dropping the loops by assignment, release nothing more.
    add(LOOP_LEAD, "sound/c.aif");
    add(LOOP_BASS, "sound/b.aif");
    add(LOOP_DRUMS, "sound/a.aif");
    pot.update(1);
    takeFmodCalls();
    pot.exit();
    EXPECT_EQ(take({"FMOD_Sound_Release"}),
              (Calls{"FMOD_Sound_Release(sound3)", "FMOD_Sound_Release(sound2)", "FMOD_Sound_Release(sound1)"}));
    EXPECT_EQ(pot.getDrums().size() + pot.getBass().size() + pot.getLead().size(), 3u);
    pot.exit();
    pot = ofxPot();  // the loops go, their sounds are not released again
    EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_Sound_Release"), 0);
}

TEST_F(PotSoundTest, AfterTheShutdownExitMakesNoLibraryCall) {
    add(LOOP_DRUMS, "sound/a.aif");
    pot.update(1);
    // After ofSoundShutdown, exit makes no sound library call at all.
    ofSoundShutdown();
    takeFmodCalls();
    pot.exit();
    EXPECT_TRUE(fmodCalls().empty());
}

TEST_F(PotSoundTest, ReleaseOutsideTheRimStopsAndReleasesAtOnce) {
    ofxCookableNode loop = loopAt(LOOP_DRUMS, 800, 256, 60, ofColor(255, 0, 0), "sound/a.aif");
    pot.addCookElement(loop);
    // Reassigning the local copy leaves the pot as the only holder of the sound. Removing the loop
    // then stops its channel once and releases the sound at once, unlike the replacement's two
    // stops.
    loop = loopAt(LOOP_BASS, 100, 700);  // the pot's copy is the last one
    pot.update(1);
    takeFmodCalls();
    pot.mouseTouchDown(800, 256, true, 0, 0);
    pot.mouseTouchUp(800, 256, true, 0, 0);
    EXPECT_EQ(starts(takeFmodCalls()), (Calls{"FMOD_Channel_Stop(channel1)", "FMOD_Sound_Release(sound1)"}));
}

}  // namespace
