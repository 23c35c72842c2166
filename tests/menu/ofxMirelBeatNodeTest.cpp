// The loop leaf: what it carries and how it copies.
#include "ofxMirelBeatNode.h"

#include <gtest/gtest.h>

#include <memory>

#include "MenuTestSupport.h"

using namespace menutest;

namespace {

TEST(BeatNodeTest, CarriesItsLoopAndIsShapedByItsType) {
    ofxMirelBeatNode leaf(kBlue, "sound/HipHop_Synth.aif", -1, MirelHelpers::LOOP_LEAD, 32);
    EXPECT_EQ(leaf.fileName, "sound/HipHop_Synth.aif");
    EXPECT_EQ(leaf.a, -1);
    EXPECT_EQ(leaf.beats, 32);
    EXPECT_EQ(leaf.loopType, MirelHelpers::LOOP_LEAD);
    EXPECT_EQ(leaf.color, kBlue);
    // A freshly built leaf has six corners and a radius of 20.
    EXPECT_EQ(leaf.vertices.size(), 6u);
    EXPECT_EQ(leaf.getRadius(), 20);
}

TEST(BeatNodeTest, CopyIsMemberWiseWithItsOwnCorners) {
    ofSetWindowSizeForTesting(1024, 768);
    ofxMirelBeatNode leaf(kGreen, "sound/Jazz_Bass.aif", 7, MirelHelpers::LOOP_BASS, 16);
    leaf.setActive(true);
    leaf.setOrigin(ofVec3f(208.6f, 547.6f, 0), true);
    leaf.setOriginInit(ofVec3f(1, 2, 3), true);
    leaf.setRadius(60);

    ofxMirelBeatNode copy(leaf);
    EXPECT_EQ(copy.color, leaf.color);
    EXPECT_EQ(copy.loopType, leaf.loopType);
    EXPECT_EQ(copy.getOrigin(), leaf.getOrigin());
    EXPECT_EQ(copy.getOriginInit(), leaf.getOriginInit());
    EXPECT_EQ(copy.getRadius(), 60);
    EXPECT_TRUE(copy.isActive());
    EXPECT_EQ(copy.fileName, leaf.fileName);
    EXPECT_EQ(copy.a, 7);
    EXPECT_EQ(copy.beats, 16);
    EXPECT_EQ(copy.vertices, leaf.vertices);

    // Moving the copy must leave the original's origin and corners alone, which shows they are not
    // shared.
    copy.setOrigin(ofVec3f(0.5f, 0.5f, 0), false);
    EXPECT_EQ(leaf.getOrigin(), ofVec3f(208.6f, 547.6f, 0));
    // setRadius(60) on the leaf did not rebuild its corners, so they stay at 20. The copy's
    // corners are rebuilt at 60 only once its origin is moved.
    EXPECT_NEAR(leaf.vertices[4].x, 20, 1e-4);  // still the corners of radius 20
    EXPECT_NEAR(copy.vertices[4].x, 60, 1e-4);
}

TEST(BeatNodeTest, DestroyedThroughANodePointer) {
    // A leaf that tells when it goes: deleted as a node, it goes as the leaf it is.
    struct TellingLeaf : ofxMirelBeatNode {
        explicit TellingLeaf(bool& gone_)
            : ofxMirelBeatNode(kRed, "sound/Country_Banjo.aif", -1, MirelHelpers::LOOP_LEAD, 32), gone(gone_) {}
        // override here only compiles because ofxMirelSHPMNode's destructor is virtual, and that
        // is what lets the reset below run ~TellingLeaf.
        ~TellingLeaf() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    // The leaf is held and deleted only through a base-class pointer, the way the kitchen's tree
    // owns its nodes.
    std::unique_ptr<ofxMirelSHPMNode> node = std::make_unique<TellingLeaf>(gone);
    node.reset();
    EXPECT_TRUE(gone);
}

}  // namespace
