// The menu node: its corners, placement, hit test and drawing.
#include "ofxMirelSHPMNode.h"

#include <gtest/gtest.h>

#include "MenuTestSupport.h"

using namespace menutest;
using MirelHelpers::MIREL_LOOPTYPE;

namespace {

// Each node test starts from a 1024×768 window, because setOrigin, setOriginInit and isPointInside
// scale normalised points by the window size.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { ofSetWindowSizeForTesting(1024, 768); }
};

// One regular polygon per shaped loop type: the angular step between corners and the corners
// expected at the default radius 20.
struct CornerCase {
    MIREL_LOOPTYPE type;
    float step;  // 2π/n rounded to single precision
    std::vector<ofVec3f> corners;
};

// Drums has 4 corners, bass 5 and lead 6. Corner k sits at angle (k+1)·step, so the last corner
// always lies on the +x axis at (20, 0); for the square that is 4·π/2 = 2π.
const CornerCase kCornerCases[] = {
    {MirelHelpers::LOOP_DRUMS, 1.5707964f, {{0, 20}, {-20, 0}, {0, -20}, {20, 0}}},
    {MirelHelpers::LOOP_BASS,
     1.2566371f,
     {{6.1803f, 19.0211f}, {-16.1803f, 11.7557f}, {-16.1803f, -11.7557f}, {6.1803f, -19.0211f}, {20, 0}}},
    {MirelHelpers::LOOP_LEAD,
     1.0471976f,
     {{10, 17.3205f}, {-10, 17.3205f}, {-20, 0}, {-10, -17.3205f}, {10, -17.3205f}, {20, 0}}},
};

TEST_F(NodeTest, NewPolygonHasItsCornersAtRadiusTwentyInSinglePrecision) {
    for (const CornerCase& c : kCornerCases) {
        // All three shapes run in one test, so each failure is labelled with its loop type.
        SCOPED_TRACE(c.type);
        ofxMirelSHPMNode node(kCategoryColour, c.type);
        ASSERT_EQ(node.vertices.size(), c.corners.size());
        for (size_t k = 0; k < c.corners.size(); ++k) {
            EXPECT_NEAR(node.vertices[k].x, c.corners[k].x, 1e-4);
            EXPECT_NEAR(node.vertices[k].y, c.corners[k].y, 1e-4);
            EXPECT_EQ(node.vertices[k].z, 0.0f);
            // Bit for bit the single-precision angle k·s of the step.
            const float angle = (float)(k + 1) * c.step;
            // Exact equality, not a tolerance: the corners must come from the float product
            // (k+1)·step, so an angle computed in double would differ in the last bits.
            EXPECT_EQ(node.vertices[k].x, 20.0f * std::cos(angle));
            EXPECT_EQ(node.vertices[k].y, 20.0f * std::sin(angle));
        }
        // setOrigin derives the step from the corner count: the same corners again.
        const std::vector<ofVec3f> before = node.vertices;
        // With isMouse true the point is taken as pixels. The corners are stored relative to the
        // origin, so moving the node rebuilds identical corners.
        node.setOrigin(ofVec3f(100, 100, 0), true);
        EXPECT_EQ(node.vertices, before);
    }
}

// A fresh node is inactive, childless and at the zero origin. Its radius defaults to 20, which is
// the radius its constructor builds the corners with.
TEST_F(NodeTest, ConstructionDefaults) {
    ofxMirelSHPMNode node(kRed, MirelHelpers::LOOP_BASS);
    EXPECT_EQ(node.loopType, MirelHelpers::LOOP_BASS);
    EXPECT_EQ(node.color, kRed);
    EXPECT_TRUE(node.children.empty());
    EXPECT_FALSE(node.isActive());
    EXPECT_EQ(node.getOrigin(), ofVec3f(0, 0, 0));
    EXPECT_EQ(node.getOriginInit(), ofVec3f(0, 0, 0));
    EXPECT_EQ(node.getRadius(), 20);
}

// setRadius only stores the value; the corners keep radius 20 until setOrigin rebuilds them. Here
// they become (0,60), (-60,0), (0,-60), (60,0).
TEST_F(NodeTest, PolygonFollowsANewRadiusOnlyAtTheNextSetOrigin) {
    ofxMirelSHPMNode node(kCategoryColour, MirelHelpers::LOOP_DRUMS);
    const std::vector<ofVec3f> atTwenty = node.vertices;
    node.setRadius(60);
    EXPECT_EQ(node.getRadius(), 60);
    EXPECT_EQ(node.vertices, atTwenty);

    node.setOrigin(ofVec3f(300, 200, 0), true);
    const ofVec3f expected[] = {{0, 60}, {-60, 0}, {0, -60}, {60, 0}};
    ASSERT_EQ(node.vertices.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(node.vertices[k].x, expected[k].x, 1e-4);
        EXPECT_NEAR(node.vertices[k].y, expected[k].y, 1e-4);
    }
}

// With isMouse false each coordinate is scaled by the window: (0.5, 1.0) becomes (512, 768).
// setOrigin sets z to 0 while setOriginInit keeps it (0.25). With isMouse true all three
// coordinates pass through unchanged.
TEST_F(NodeTest, SetOriginAndSetOriginInitConvertNormalisedPoints) {
    struct Case {
        ofVec3f point;
        bool isMouse;
        ofVec3f origin;
        ofVec3f originInit;
    };
    const Case cases[] = {
        {{0.5f, 1.0f, 0.25f}, false, {512, 768, 0}, {512, 768, 0.25f}},  // init keeps z
        {{0.25f, 0.5f, 0}, false, {256, 384, 0}, {256, 384, 0}},
        {{700, 20, 3}, true, {700, 20, 3}, {700, 20, 3}},  // pixels pass unchanged
    };
    for (const Case& c : cases) {
        ofxMirelSHPMNode node(kRed, MirelHelpers::LOOP_LEAD);
        node.setOrigin(c.point, c.isMouse);
        node.setOriginInit(c.point, c.isMouse);
        EXPECT_EQ(node.getOrigin(), c.origin);
        EXPECT_EQ(node.getOriginInit(), c.originInit);
    }
}

// setOriginInit only records a position. It does not rebuild the radius-20 corners after
// setRadius(60), and it does not move the origin.
TEST_F(NodeTest, SetOriginInitLeavesCornersAndOriginAlone) {
    ofxMirelSHPMNode node(kRed, MirelHelpers::LOOP_LEAD);
    node.setOrigin(ofVec3f(10, 10, 0), true);
    node.setRadius(60);
    const std::vector<ofVec3f> corners = node.vertices;
    node.setOriginInit(ofVec3f(400, 300, 0), true);
    EXPECT_EQ(node.vertices, corners);
    EXPECT_EQ(node.getOrigin(), ofVec3f(10, 10, 0));
}

TEST_F(NodeTest, NodesWithoutAShapeOnlyMove) {
    // Types 0, 7 and -1 are none of the shaped types, so no corners are ever built. setOrigin
    // still converts and stores the origin, (0.5, 0.5) giving (512, 384).
    for (int type : {0, 7, -1}) {
        ofxMirelSHPMNode node(kRed, (MIREL_LOOPTYPE)type);
        EXPECT_TRUE(node.vertices.empty());
        node.setOrigin(ofVec3f(0.5f, 0.5f, 0), false);
        EXPECT_TRUE(node.vertices.empty());
        EXPECT_EQ(node.getOrigin(), ofVec3f(512, 384, 0));
    }
}

// addChild overwrites the child's radius with the parent's radius at that call. early was set to
// 90 but gets the parent's default 20; late gets 150. The list accepts the same pointer twice.
TEST_F(NodeTest, AddChildGivesTheChildTheParentsRadiusAtThatMoment) {
    ofxMirelSHPMNode parent(kRootColour, MirelHelpers::LOOP_ROOT);
    ofxMirelSHPMNode early(kRed, MirelHelpers::LOOP_DRUMS);
    ofxMirelSHPMNode late(kRed, MirelHelpers::LOOP_DRUMS);
    early.setRadius(90);
    parent.addChild(&early);
    parent.setRadius(150);
    parent.addChild(&late);
    parent.addChild(&late);  // nothing is tested: twice in, twice listed
    EXPECT_EQ(early.getRadius(), 20);
    EXPECT_EQ(late.getRadius(), 150);
    EXPECT_EQ(parent.getChildren(), (std::vector<ofxMirelSHPMNode*>{&early, &late, &late}));
}

// A copy has its own vertex vector, so rebuilding the copy at radius 60 leaves the original's +x
// corner at 20. The children list holds the same pointers, not copies of the children.
TEST_F(NodeTest, ACopyHasItsOwnCornersAndSharesTheChildPointers) {
    ofxMirelSHPMNode node(kRed, MirelHelpers::LOOP_BASS);
    ofxMirelSHPMNode child(kRed, MirelHelpers::LOOP_DRUMS);
    node.addChild(&child);
    node.setOrigin(ofVec3f(100, 100, 0), true);
    ofxMirelSHPMNode copy(node);
    copy.setRadius(60);
    copy.setOrigin(ofVec3f(500, 500, 0), true);
    EXPECT_EQ(node.getOrigin(), ofVec3f(100, 100, 0));
    EXPECT_NEAR(node.vertices[4].x, 20, 1e-4);
    EXPECT_NEAR(copy.vertices[4].x, 60, 1e-4);
    EXPECT_EQ(copy.children, node.children);
}

// The root is a disc that includes its rim and follows setRadius at once.
TEST_F(NodeTest, RootContainsItsRim) {
    // The root is hit-tested as a disc: distance ≤ radius, measured from its origin at the bottom
    // centre.
    ofxMirelSHPMNode root(kRootColour, MirelHelpers::LOOP_ROOT);
    root.setOrigin(ofVec3f(512, 768, 0), true);
    root.setRadius(150);
    // 0.8046875 × 768 = 618, exactly 150 px above the centre, so the rim counts as inside; 617 is
    // 151 px away and misses.
    EXPECT_TRUE(root.isPointInside(ofVec3f(0.5f, 0.8046875f, 0)));  // pixel (512, 618), the rim
    EXPECT_TRUE(root.isPointInside(normalisedPoint(512, 618)));
    EXPECT_FALSE(root.isPointInside(normalisedPoint(512, 617)));
    EXPECT_TRUE(root.isPointInside(normalisedPoint(512, 768)));
    EXPECT_TRUE(root.isPointInside(ofVec3f(0.5f, 0.8046875f, 99)));  // z is ignored
    // The disc reads the current radius, so at 149 the same rim pixel now falls outside without
    // any setOrigin.
    root.setRadius(149);
    EXPECT_FALSE(root.isPointInside(normalisedPoint(512, 618)));
}

// One hit-test probe: a loop type, an offset from the node's centre and the expected answer.
struct HitCase {
    const char* name;
    MIREL_LOOPTYPE type;
    float dx, dy;  // from the centre, in pixels; NAN for "level with the topmost corner"
    bool inside;
};

// Centred at (512, 380): every row below lands on an exact pixel of a 1024×768 window.
TEST_F(NodeTest, CrossingNumberTest) {
    // Square: |dx|+|dy| ≤ 20 is inside, so (9,-9) at 18 hits and (11,-11) at 22 misses. The
    // pentagon's flat left side is at x ≈ -16.18, so -16 hits and -17 misses. The hexagon's top
    // edge is at y ≈ -17.32, so -17 hits and -18 misses.
    const HitCase cases[] = {
        {"square centre", MirelHelpers::LOOP_DRUMS, 0, 0, true},
        {"square, 19 px right", MirelHelpers::LOOP_DRUMS, 19, 0, true},
        {"square, beyond the right corner", MirelHelpers::LOOP_DRUMS, 21, 0, false},
        {"square, off a side", MirelHelpers::LOOP_DRUMS, 11, -11, false},
        {"square, just inside a side", MirelHelpers::LOOP_DRUMS, 9, -9, true},
        {"square, level with the top corner, left of it", MirelHelpers::LOOP_DRUMS, -1, NAN, false},
        {"square, level with the top corner, right of it", MirelHelpers::LOOP_DRUMS, 1, NAN, false},
        {"square, one pixel under the top corner", MirelHelpers::LOOP_DRUMS, 0, -19, true},
        {"pentagon, 19 px right", MirelHelpers::LOOP_BASS, 19, 0, true},
        {"pentagon, left of its flat left side", MirelHelpers::LOOP_BASS, -17, 0, false},
        {"pentagon, right of its flat left side", MirelHelpers::LOOP_BASS, -16, 0, true},
        {"hexagon, 17 px up", MirelHelpers::LOOP_LEAD, 0, -17, true},
        {"hexagon, 18 px up", MirelHelpers::LOOP_LEAD, 0, -18, false},
        {"type 7 at its centre", (MIREL_LOOPTYPE)7, 0, 0, false},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ofxMirelSHPMNode node(kRed, c.type);
        node.setOrigin(ofVec3f(512, 380, 0), true);
        float py = 380 + c.dy;
        if (std::isnan(c.dy)) {
            // Corner 2 of the square is (0,-20) relative to the origin, so py = 380 - 20 = 360.
            // This is the row where the crossing count passes through a vertex.
            py = node.origin.y + node.vertices[2].y;  // the square's topmost corner
            ASSERT_EQ(py, 360.0f);
        }
        // The pixel probe is converted to a normalised point, because isPointInside takes
        // normalised input and scales it by the window size at the call.
        EXPECT_EQ(node.isPointInside(normalisedPoint(512 + c.dx, py)), c.inside);
    }
}

// A level edge is never crossed, so nothing divides by zero: of an axis-aligned square
// the top edge belongs to it and the bottom edge does not.
TEST_F(NodeTest, LevelEdgeIsNeverCrossed) {
    // In a 1×1 window a normalised point equals its pixel, so the hand-made square can be probed
    // directly.
    ofSetWindowSizeForTesting(1, 1);  // normalised equals pixels
    ofxMirelSHPMNode square(kRed, MirelHelpers::LOOP_DRUMS);
    // The corners are overwritten with an axis-aligned square from -10 to 10 around the zero
    // origin, so two of its edges are level.
    square.vertices = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    struct Case {
        float x, y;
        bool inside;
    };
    // On the edges, top (0,-10) and left (-10,0) count as inside, while bottom (0,10) and right
    // (10,0) count as outside.
    const Case cases[] = {{0, -10, true}, {0, 10, false}, {0, 9.5f, true}, {-10, 0, true}, {10, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(square.isPointInside(ofVec3f(c.x, c.y, 0)), c.inside) << c.x << ", " << c.y;
}

// The pentagon is tested against its stored corners and the root against getRadius. After
// setRadius(60) a point 40 px right therefore hits only the root, until setOrigin rebuilds the
// pentagon at 60.
TEST_F(NodeTest, PolygonHitFollowsTheRadiusOfTheLastSetOriginTheCircleTheCurrentRadius) {
    ofxMirelSHPMNode pentagon(kRed, MirelHelpers::LOOP_BASS);
    ofxMirelSHPMNode root(kRootColour, MirelHelpers::LOOP_ROOT);
    for (ofxMirelSHPMNode* node : {&pentagon, &root}) node->setOrigin(ofVec3f(512, 384, 0), true);
    const ofVec3f fortyRight = normalisedPoint(552, 384);
    EXPECT_FALSE(pentagon.isPointInside(fortyRight));
    EXPECT_FALSE(root.isPointInside(fortyRight));
    pentagon.setRadius(60);
    root.setRadius(60);
    EXPECT_FALSE(pentagon.isPointInside(fortyRight));
    EXPECT_TRUE(root.isPointInside(fortyRight));
    pentagon.setOrigin(ofVec3f(512, 384, 0), true);
    EXPECT_TRUE(pentagon.isPointInside(fortyRight));
}

// The node sits at (400,300). At 1024×768, (0.5, 0.5) maps to (512,384) and misses the radius-20
// square; after the resize to 800×600 it maps to the centre.
TEST_F(NodeTest, HitTestUsesTheWindowSizeAtTheCall) {
    ofxMirelSHPMNode node(kRed, MirelHelpers::LOOP_DRUMS);
    node.setOrigin(ofVec3f(400, 300, 0), true);
    EXPECT_FALSE(node.isPointInside(ofVec3f(0.5f, 0.5f, 0)));  // (512, 384)
    ofSetWindowSizeForTesting(800, 600);
    EXPECT_TRUE(node.isPointInside(ofVec3f(0.5f, 0.5f, 0)));  // (400, 300)
}

// RecordingScope captures the draw calls. The root draws exactly one circle at its origin with its
// current radius, line width 0 and alpha 75 in the recorded colour.
TEST_F(NodeTest, RootDrawsItsCircleTranslucent) {
    RecordingScope scope;
    ofxMirelSHPMNode root(kRootColour, MirelHelpers::LOOP_ROOT);
    root.setOrigin(ofVec3f(512, 768, 0), true);
    root.setRadius(150);
    root.draw();
    ASSERT_EQ(scope.recorder.commands.size(), 1u);
    const auto& circle = scope.recorder.commands[0];
    EXPECT_EQ(circle.kind, ofRecordingRenderer::CIRCLE);
    EXPECT_EQ(circle.points.at(0), ofVec3f(512, 768, 0));
    EXPECT_EQ(circle.radius, 150.0f);
    EXPECT_EQ(circle.style.color, ofColor(37, 133, 217, 75));
    EXPECT_EQ(circle.style.lineWidth, 0.0f);
}

// The polygon becomes one unclosed shape whose points are its corners offset by the origin. Its
// alpha is 75 although the node's colour has 200. Fill follows whatever ofFill or ofNoFill set
// beforehand.
TEST_F(NodeTest, PolygonDrawsItsCornersAroundTheOriginAndLeavesTheFillModeAlone) {
    for (bool fill : {true, false}) {
        RecordingScope scope;
        fill ? ofFill() : ofNoFill();
        ofxMirelSHPMNode hexagon(ofColor(0, 255, 0, 200), MirelHelpers::LOOP_LEAD);
        hexagon.setOrigin(ofVec3f(100, 50, 0), true);
        hexagon.draw();
        ASSERT_EQ(scope.recorder.commands.size(), 1u);
        const auto& shape = scope.recorder.commands[0];
        EXPECT_EQ(shape.kind, ofRecordingRenderer::SHAPE);
        EXPECT_FALSE(shape.close);
        EXPECT_EQ(shape.style.fill, fill);
        EXPECT_EQ(shape.style.color, ofColor(0, 255, 0, 75));
        EXPECT_EQ(shape.style.lineWidth, 0.0f);
        ASSERT_EQ(shape.points.size(), 6u);
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(shape.points[k].x, 100 + hexagon.vertices[k].x);
            EXPECT_EQ(shape.points[k].y, 50 + hexagon.vertices[k].y);
        }
    }
}

// Type 7 has no corners and is not the root, so draw records nothing.
TEST_F(NodeTest, NodeOfUnknownTypeDrawsNothing) {
    RecordingScope scope;
    ofxMirelSHPMNode node(kRed, (MIREL_LOOPTYPE)7);
    node.setOrigin(ofVec3f(0.5f, 0.5f, 0), false);
    node.draw();
    EXPECT_TRUE(scope.recorder.commands.empty());
}

}  // namespace
