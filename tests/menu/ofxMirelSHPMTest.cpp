// The pie menu with the kitchen's tree at 1024×768 and a ring width of 150.
#include "ofxMirelSHPM.h"

#include <gtest/gtest.h>

#include "MenuTestSupport.h"

using namespace menutest;

namespace {

// Before each test the fixture builds the kitchen tree and lays it out in a 1024×768 window with
// rings 150 px wide.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetWindowSizeForTesting(1024, 768);
        // The origin argument is not used for placement: the menu always sits at the bottom centre
        // of the window.
        menu.setup(tree.root, ofVec3f(512, 768, 0), 150);
    }

    // The last two arguments are passed as zeros. isMouse true means x and y are pixels; false
    // means they are normalised.
    bool press(float x, float y, bool isMouse = true) { return menu.mouseTouchDown(x, y, isMouse, 0, 0); }
    bool move(float x, float y, bool isMouse = true) { return menu.mouseTouchMoved(x, y, isMouse, 0, 0); }
    // Presses at the node's current pixel origin, which always lies inside its own polygon.
    void pressOn(ofxMirelSHPMNode* node) { press(node->origin.x, node->origin.y); }

    // The open flags of the root and the three categories, in this order.
    std::vector<bool> openFlags() const {
        return {tree.root->active, tree.drums->active, tree.bass->active, tree.lead->active};
    }

    // Members are destroyed in reverse order, so the menu is destroyed while the tree's nodes
    // still exist.
    KitchenMenuTree tree;  // declared first: outlives the menu, as the kitchen's tree does
    ofxMirelSHPM menu;
};

// The kitchen tree gives levels 2: categories in ring 1 and leaves in ring 2. The root takes the
// ring width as its radius, nothing starts open and there are no copies.
TEST_F(MenuTest, SetupLaysTheTreeOutAtTheBottomCentre) {
    EXPECT_EQ(menu.root, tree.root);
    EXPECT_EQ(menu.levels, 2);
    EXPECT_EQ(menu.radiusStep, 150);
    EXPECT_EQ(menu.origin, ofVec3f(512, 768, 0));
    EXPECT_EQ(tree.root->getOrigin(), ofVec3f(512, 768, 0));
    EXPECT_EQ(tree.root->getOriginInit(), ofVec3f(512, 768, 0));
    EXPECT_EQ(tree.root->getRadius(), 150);
    EXPECT_EQ(openFlags(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(menu.getDraggedNodes().empty());
}

TEST_F(MenuTest, SetupTakesTheBottomCentreWhateverOriginItIsGiven) {
    // (3,4,5) is replaced by (width/2, height). windowResized ignores its arguments and reads the
    // window size; a 1023-wide window gives x = 511, not 511.5.
    menu.setup(tree.root, ofVec3f(3, 4, 5), 150);
    EXPECT_EQ(menu.origin, ofVec3f(512, 768, 0));
    ofSetWindowSizeForTesting(1023, 767);
    menu.windowResized(1, 1);
    EXPECT_EQ(menu.origin, ofVec3f(511, 767, 0));
    EXPECT_EQ(tree.root->getOrigin(), ofVec3f(511, 767, 0));
}

// Categories stand at 1.5 × 150 = 225 px from the centre and leaves at 2.5 × 150 = 375 px. The n
// children of a node sit at angles k·π/(n+1) for k = 1..n: bass at 90° gives (512, 768-225) =
// (512, 543), and four leaves sit at 36°, 72°, 108° and 144°. Every node gets radius 60.
TEST_F(MenuTest, NodesStandInTheMiddleOfTheirRings) {
    struct Case {
        ofxMirelSHPMNode* node;
        float x, y;
    };
    const Case cases[] = {
        {tree.drums, 671.10f, 608.90f},
        {tree.bass, 512.00f, 543.00f},
        {tree.lead, 352.90f, 608.90f},
        {tree.leaf(tree.drums, 0), 815.38f, 547.58f},
        {tree.leaf(tree.drums, 1), 627.88f, 411.35f},
        {tree.leaf(tree.drums, 2), 396.12f, 411.35f},
        {tree.leaf(tree.drums, 3), 208.62f, 547.58f},
        {tree.leaf(tree.bass, 0), 815.38f, 547.58f},
        {tree.leaf(tree.bass, 3), 208.62f, 547.58f},
        {tree.leaf(tree.lead, 0), 836.76f, 580.50f},
        {tree.leaf(tree.lead, 1), 699.50f, 443.24f},
        {tree.leaf(tree.lead, 2), 512.00f, 393.00f},
        {tree.leaf(tree.lead, 3), 324.50f, 443.24f},
        {tree.leaf(tree.lead, 4), 187.24f, 580.50f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.node->origin.x, c.x, 0.01) << c.node->loopType;
        EXPECT_NEAR(c.node->origin.y, c.y, 0.01) << c.node->loopType;
        EXPECT_EQ(c.node->origin.z, 0.0f);
        EXPECT_EQ(c.node->getRadius(), 60);
    }
}

// The last corner lies on the +x axis at (radius, 0) relative to the origin, so its x is the
// radius the polygon was last built with.
float cornerDistance(const ofxMirelSHPMNode* node) { return node->vertices.back().x; }

// setOrigin runs before setRadius: a new tree keeps its radius-20 polygons until the
// next layout.
TEST_F(MenuTest, PolygonsOfANewTreeHaveRadiusTwentyUntilTheNextLayout) {
    const std::vector<ofxMirelSHPMNode*> nodes{tree.drums, tree.leaf(tree.bass, 2), tree.leaf(tree.lead, 4)};
    for (ofxMirelSHPMNode* node : nodes) EXPECT_NEAR(cornerDistance(node), 20, 1e-4);
    // A second layout runs setOrigin after the first layout has already set radius 60, so the
    // corners are now rebuilt at 60.
    menu.windowResized(1024, 768);
    for (ofxMirelSHPMNode* node : nodes) EXPECT_NEAR(cornerDistance(node), 60, 1e-4);
}

// How far the menu has been opened, by presses, before the press being tested.
enum Start { CLOSED, ROOT_OPEN, BASS_OPEN, LEAF_PICKED };

struct PressCase {
    const char* name;
    Start start;
    // Whether windowResized runs after setup, so that the polygons are rebuilt at radius 60
    // instead of 20.
    bool resized;  // a window resize after setup: polygons of radius 60
    float x, y;
    bool isMouse;
    bool consumed;
    std::vector<bool> open;  // root, drums, bass, lead afterwards
    size_t copies;
};

const std::vector<bool> kClosed{false, false, false, false};
const std::vector<bool> kOpen{true, false, false, false};
const std::vector<bool> kDrumsOpen{true, true, false, false};
const std::vector<bool> kBassOpen{true, false, true, false};

// The returned flag and the opening can disagree. On the rim and at the very centre the closed
// root opens, yet the press is not reported consumed. A touch at 0.8 × 768 = 614.4 is about 154 px
// away and does nothing. The 7 px probe hits bass at either radius; the 30 px probe needs radius
// 60. A press exactly 300 px away (y 468), or anywhere beyond the open rings, closes every
// category and the root.
const PressCase kPressCases[] = {
    {"closed: the root", CLOSED, false, 512, 700, true, true, kOpen, 0},
    {"closed: the root's rim", CLOSED, false, 512, 618, true, false, kOpen, 0},
    {"closed: the very centre", CLOSED, false, 512, 768, true, false, kOpen, 0},
    {"closed: nothing, outside ring 0", CLOSED, false, 512, 500, true, false, kClosed, 0},
    {"closed: touch at distance 154", CLOSED, false, 0.5f, 0.8f, false, false, kClosed, 0},
    // 149.5 px from the centre opens the root, but its whole pixel lies on the rim.
    {"closed: touch inside the rim, pixel on it", CLOSED, false, 0.5f, 618.5f / 768, false, false, kOpen, 0},
    {"open: ring 1, no node", ROOT_OPEN, false, 512, 600, true, true, kOpen, 0},
    {"open: touch in ring 1", ROOT_OPEN, false, 0.5f, 0.8f, false, true, kOpen, 0},
    {"open: the root", ROOT_OPEN, false, 512, 700, true, true, kOpen, 0},
    {"open: 30 px under bass, radius 20", ROOT_OPEN, false, 512, 573, true, true, kOpen, 0},
    {"open: 30 px under bass, radius 60", ROOT_OPEN, true, 512, 573, true, true, kBassOpen, 0},
    {"open: 7 px under bass, radius 20", ROOT_OPEN, false, 512, 550, true, true, kBassOpen, 0},
    {"open: 7 px under bass, radius 60", ROOT_OPEN, true, 512, 550, true, true, kBassOpen, 0},
    {"open: drums", ROOT_OPEN, false, 671.1f, 608.9f, true, true, kDrumsOpen, 0},
    {"open: on the circle at 2R", ROOT_OPEN, false, 512, 468, true, false, kClosed, 0},
    {"open: ring 2 is not open", ROOT_OPEN, false, 512, 393, true, false, kClosed, 0},
    {"open: far outside", ROOT_OPEN, false, 100, 100, true, false, kClosed, 0},
    {"bass open: another category", BASS_OPEN, false, 671.1f, 608.9f, true, true, kDrumsOpen, 0},
    {"bass open: a bass leaf", BASS_OPEN, false, 815.38f, 547.58f, true, true, kOpen, 1},
    {"bass open: a bass leaf, radius 60", BASS_OPEN, true, 627.88f, 411.35f, true, true, kOpen, 1},
    {"bass open: bass", BASS_OPEN, false, 512, 543, true, true, kBassOpen, 0},
    {"bass open: the root", BASS_OPEN, false, 512, 700, true, true, kBassOpen, 0},
    {"bass open: ring 2 where only a lead leaf is", BASS_OPEN, false, 512, 393, true, true, kBassOpen, 0},
    {"bass open: on the circle at 2R", BASS_OPEN, false, 512, 468, true, false, kClosed, 0},
    {"bass open: far outside", BASS_OPEN, false, 1000, 20, true, false, kClosed, 0},
    // A picked leaf stays open but its category closed: one ring open, ring 2 closed.
    {"leaf picked: ring 1", LEAF_PICKED, false, 512, 600, true, true, kOpen, 1},
    {"leaf picked: ring 2", LEAF_PICKED, false, 512, 393, true, false, kClosed, 1},
};

// Every case builds its own tree and menu, so open flags and copies cannot leak from one case to
// the next.
TEST_F(MenuTest, Presses) {
    for (const PressCase& c : kPressCases) {
        SCOPED_TRACE(c.name);
        KitchenMenuTree fresh;
        ofxMirelSHPM pie;
        pie.setup(fresh.root, ofVec3f(512, 768, 0), 150);
        if (c.resized) pie.windowResized(1024, 768);
        auto pressAt = [&](ofxMirelSHPMNode* node) { pie.mouseTouchDown(node->origin.x, node->origin.y, true, 0, 0); };
        if (c.start != CLOSED) pressAt(fresh.root);
        if (c.start == BASS_OPEN || c.start == LEAF_PICKED) pressAt(fresh.bass);
        if (c.start == LEAF_PICKED) pressAt(fresh.leaf(fresh.bass, 0));

        // Only the tested press is checked for consumption; the presses that set up the start
        // state are not.
        EXPECT_EQ(pie.mouseTouchDown(c.x, c.y, c.isMouse, 0, 0), c.consumed);
        EXPECT_EQ((std::vector<bool>{fresh.root->active, fresh.drums->active, fresh.bass->active, fresh.lead->active}),
                  c.open);
        EXPECT_EQ(pie.getDraggedNodes().size(), c.copies);
    }
}

// (190, 575) is about 6 px from banjo at (187.24, 580.5). The press creates a new node at the
// press point, with the leaf's file, type, colour, beats and a. The copy's corners are built at
// radius 60 at once, while banjo's still show 20. The picked leaf becomes active, lead closes, and
// the root stays open.
TEST_F(MenuTest, PressOnALeafHandsOutACopyUnderThePointer) {
    pressOn(tree.root);
    pressOn(tree.lead);
    ofxMirelBeatNode* banjo = tree.leaf(tree.lead, 4);
    EXPECT_TRUE(press(190, 575));

    ASSERT_EQ(menu.getDraggedNodes().size(), 1u);
    ofxMirelBeatNode* copy = menu.getDraggedNodes()[0];
    EXPECT_NE(copy, banjo);
    EXPECT_EQ(copy->getOrigin(), ofVec3f(190, 575, 0));
    EXPECT_EQ(copy->fileName, "sound/Country_Banjo.aif");
    EXPECT_EQ(copy->loopType, MirelHelpers::LOOP_LEAD);
    EXPECT_EQ(copy->color, kRed);
    EXPECT_EQ(copy->beats, 32);
    EXPECT_EQ(copy->a, -1);
    EXPECT_EQ(copy->getRadius(), 60);
    EXPECT_NEAR(cornerDistance(copy), 60, 1e-4);  // rebuilt after the layout: radius 60 at once
    EXPECT_NEAR(cornerDistance(banjo), 20, 1e-4);
    EXPECT_TRUE(banjo->active);
    EXPECT_FALSE(tree.leaf(tree.lead, 3)->active);
    EXPECT_EQ(openFlags(), kOpen);

    // A press outside the open rings closes the root and the categories. A leaf's active flag is
    // left as it is.
    EXPECT_FALSE(press(100, 100));  // closing the menu leaves a leaf's flag alone
    EXPECT_EQ(openFlags(), kClosed);
    EXPECT_TRUE(banjo->active);
}

TEST_F(MenuTest, TouchPressOnALeafPlacesTheCopyInPixels) {
    pressOn(tree.root);
    pressOn(tree.bass);
    const float nx = 815.38f / 1024, ny = 547.58f / 768;
    EXPECT_TRUE(press(nx, ny, false));
    ASSERT_EQ(menu.getDraggedNodes().size(), 1u);
    // A touch position is scaled by the window size before it becomes the copy's origin.
    EXPECT_EQ(menu.getDraggedNodes()[0]->getOrigin(), ofVec3f(1024.0f * nx, 768.0f * ny, 0));
    EXPECT_EQ(menu.getDraggedNodes()[0]->fileName, "sound/Country_Bass.aif");
}

// mousePressed and mouseDragged act as mouse presses and moves whatever the button number is, here
// 2 and 0.
TEST_F(MenuTest, MousePressedAndDraggedForwardAsMouseEvents) {
    menu.mousePressed(512, 700, 2);
    EXPECT_TRUE(tree.root->active);
    pressOn(tree.drums);
    menu.mousePressed(627, 411, 0);  // Funk drums, 1 px from its centre
    ASSERT_EQ(menu.getDraggedNodes().size(), 1u);
    menu.mouseDragged(40, 50, 0);
    EXPECT_EQ(menu.getDraggedNodes()[0]->getOrigin(), ofVec3f(40, 50, 0));
}

struct MoveCase {
    const char* name;
    bool rootOpen;
    float x, y;
    bool isMouse;
    bool consumed;
};

// A move is consumed only over a ring that is open: ring 0 when closed, and rings 0–1 when the
// root is open. It never changes an open flag.
TEST_F(MenuTest, MovesWithoutCopiesAreConsumedOverTheOpenRingsAndChangeNothing) {
    const MoveCase cases[] = {
        {"closed, ring 0", false, 512, 700, true, true},          {"closed, ring 1", false, 512, 600, true, false},
        {"closed, centre", false, 512, 768, true, false},         {"open, ring 1", true, 512, 600, true, true},
        {"open, touch in ring 1", true, 0.5f, 0.8f, false, true}, {"open, circle at 2R", true, 512, 468, true, false},
        {"open, far outside", true, 10, 10, true, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The open state is set directly, without a press, so that each case starts from known
        // flags.
        tree.root->setActive(c.rootOpen);
        const std::vector<bool> flags = openFlags();
        EXPECT_EQ(move(c.x, c.y, c.isMouse), c.consumed);
        EXPECT_EQ(openFlags(), flags);
        // A move over a node opens nothing either.
        EXPECT_EQ(move(tree.bass->origin.x, tree.bass->origin.y), c.rootOpen);
        EXPECT_EQ(openFlags(), flags);
    }
}

// Picking a leaf closes its category, so drums is pressed again before the second leaf. With
// copies present, every move is consumed and drags only copies[0]; later copies stay put.
TEST_F(MenuTest, MovesDragTheOldestCopyOnly) {
    pressOn(tree.root);
    pressOn(tree.drums);
    pressOn(tree.leaf(tree.drums, 0));
    pressOn(tree.drums);
    pressOn(tree.leaf(tree.drums, 3));
    std::vector<ofxMirelBeatNode*>& copies = menu.getDraggedNodes();
    ASSERT_EQ(copies.size(), 2u);
    const ofVec3f second = copies[1]->getOrigin();

    EXPECT_TRUE(move(5, 5));  // far outside the rings, still consumed
    EXPECT_EQ(copies[0]->getOrigin(), ofVec3f(5, 5, 0));
    // 0.25 × 1024 = 256 and 0.5 × 768 = 384: touch moves are converted to pixels like touch
    // presses.
    EXPECT_TRUE(move(0.25f, 0.5f, false));  // a touch moves it as well, in pixels
    EXPECT_EQ(copies[0]->getOrigin(), ofVec3f(256, 384, 0));
    EXPECT_NEAR(cornerDistance(copies[0]), 60, 1e-4);
    EXPECT_EQ(copies[1]->getOrigin(), second);
    EXPECT_EQ(copies[0]->fileName, "sound/Country_Drums.aif");
    EXPECT_EQ(copies[1]->fileName, "sound/Jazz_Drums.aif");
}

// What one frame of the menu draws, in order.
struct Drawn {
    ofRecordingRenderer::Kind kind;
    ofColor colour;
    float radius;    // circles
    size_t corners;  // shapes
};

// Checks commands in recorded order. Every command must be filled, every circle centred at the
// menu origin (512,768), and every shape must have the expected number of points.
void expectDrawn(const std::vector<ofRecordingRenderer::Command>& commands, const std::vector<Drawn>& expected) {
    ASSERT_EQ(commands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& got = commands[i];
        EXPECT_EQ(got.kind, expected[i].kind);
        EXPECT_EQ(got.style.color, expected[i].colour);
        EXPECT_TRUE(got.style.fill);
        if (got.kind == ofRecordingRenderer::CIRCLE) {
            EXPECT_EQ(got.points.at(0), ofVec3f(512, 768, 0));
            EXPECT_EQ(got.radius, expected[i].radius);
        } else {
            EXPECT_EQ(got.points.size(), expected[i].corners);
        }
    }
}

const ofColor kDisc(37, 133, 217, 127);
const ofColor kRootDrawn(37, 133, 217, 75);
const ofColor kCategoryDrawn(93, 177, 219, 75);
const auto CIRCLE = ofRecordingRenderer::CIRCLE;
const auto SHAPE = ofRecordingRenderer::SHAPE;

// Draw order is: a disc for each open ring outside the root, innermost first (300, then 450); then
// the root circle; then the visible nodes in tree order, each open category's leaves right after
// it. The menu turns fill on and leaves it on.
TEST_F(MenuTest, DrawsTheOpenRingsAndTheVisibleNodes) {
    struct Case {
        const char* name;
        Start start;
        std::vector<Drawn> drawn;
    };
    const Case cases[] = {
        {"closed", CLOSED, {{CIRCLE, kRootDrawn, 150, 0}}},
        {"open",
         ROOT_OPEN,
         {{CIRCLE, kDisc, 300, 0},
          {CIRCLE, kRootDrawn, 150, 0},
          {SHAPE, kCategoryDrawn, 0, 4},
          {SHAPE, kCategoryDrawn, 0, 5},
          {SHAPE, kCategoryDrawn, 0, 6}}},
        {"bass open",
         BASS_OPEN,
         {{CIRCLE, kDisc, 300, 0},
          {CIRCLE, kDisc, 450, 0},
          {CIRCLE, kRootDrawn, 150, 0},
          {SHAPE, kCategoryDrawn, 0, 4},
          {SHAPE, kCategoryDrawn, 0, 5},
          {SHAPE, ofColor(255, 0, 0, 75), 0, 5},
          {SHAPE, ofColor(171, 0, 171, 75), 0, 5},
          {SHAPE, ofColor(0, 0, 255, 75), 0, 5},
          {SHAPE, ofColor(0, 255, 0, 75), 0, 5},
          {SHAPE, kCategoryDrawn, 0, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.start != CLOSED) tree.root->setActive(true);
        if (c.start == BASS_OPEN) tree.bass->setActive(true);
        RecordingScope scope;
        // Fill is switched off first, so the test can show that draw turns it back on.
        ofNoFill();
        menu.draw();
        expectDrawn(scope.recorder.commands, c.drawn);
        EXPECT_TRUE(ofGetStyle().fill);  // the kitchen draws after the menu relying on it
    }
}

// Command 3 is bass (disc, root, drums, bass). Its drawn +x corner shows the stored radius: 20
// after setup, and 60 once windowResized has laid the tree out again.
TEST_F(MenuTest, DrawnPolygonsShowTheLayoutRadius) {
    tree.root->setActive(true);
    for (float expected : {20.0f, 60.0f}) {
        RecordingScope scope;
        menu.draw();
        const auto& bass = scope.recorder.commands.at(3);
        ASSERT_EQ(bass.points.size(), 5u);
        EXPECT_NEAR(bass.points[4].x - 512, expected, 1e-3);  // the corner on the +x axis
        EXPECT_NEAR(bass.points[4].y, 543, 1e-3);
        // The resize at the end of the first pass makes the second pass see the rebuilt radius-60
        // polygons.
        menu.windowResized(1024, 768);
    }
}

// Copies are drawn after the tree, in list order. Each copy's corners are built at radius 60
// around its press point: the hexagon's +x corner lands at (512+60, 393).
TEST_F(MenuTest, CopiesAreDrawnOnTopOldestFirst) {
    pressOn(tree.root);
    pressOn(tree.bass);
    pressOn(tree.leaf(tree.bass, 1));  // purple, Funk bass
    pressOn(tree.root);
    pressOn(tree.lead);
    pressOn(tree.leaf(tree.lead, 2));  // blue, HipHop synth
    EXPECT_EQ(openFlags(), kOpen);

    RecordingScope scope;
    menu.draw();
    expectDrawn(
        std::vector<ofRecordingRenderer::Command>(scope.recorder.commands.begin(), scope.recorder.commands.begin() + 5),
        {{CIRCLE, kDisc, 300, 0},
         {CIRCLE, kRootDrawn, 150, 0},
         {SHAPE, kCategoryDrawn, 0, 4},
         {SHAPE, kCategoryDrawn, 0, 5},
         {SHAPE, kCategoryDrawn, 0, 6}});
    ASSERT_EQ(scope.recorder.commands.size(), 7u);
    const auto& first = scope.recorder.commands[5];
    const auto& second = scope.recorder.commands[6];
    EXPECT_EQ(first.style.color, ofColor(171, 0, 171, 75));
    EXPECT_EQ(first.points.size(), 5u);
    EXPECT_EQ(second.style.color, ofColor(0, 0, 255, 75));
    EXPECT_EQ(second.points.size(), 6u);
    EXPECT_NEAR(second.points[5].x, 512 + 60, 1e-3);
    EXPECT_NEAR(second.points[5].y, 393, 1e-3);
}

// The kitchen takes copies out of the live list and deletes them itself; the menu deletes
// only what is left, and never a node of the tree (the sanitizer build checks both).
TEST_F(MenuTest, CopiesTakenOutBelongToTheTaker) {
    pressOn(tree.root);
    pressOn(tree.drums);
    for (int leaf : {0, 1, 2}) {
        pressOn(tree.drums);
        pressOn(tree.leaf(tree.drums, leaf));
    }
    std::vector<ofxMirelBeatNode*>& live = menu.getDraggedNodes();
    ASSERT_EQ(live.size(), 3u);
    ofxMirelBeatNode* third = live[2];
    std::unique_ptr<ofxMirelBeatNode> taken(live[1]);
    live.erase(live.begin() + 1);
    EXPECT_EQ(menu.draggedNodes.size(), 2u);
    EXPECT_EQ(menu.draggedNodes[1], third);
    EXPECT_EQ(taken->fileName, "sound/Funk_Drums.aif");
}

// The kitchen's restart: a new tree, the old one freed, the copies carry on.
TEST_F(MenuTest, SetupWithANewTreeKeepsTheCopies) {
    auto old = std::make_unique<KitchenMenuTree>();
    ofxMirelSHPM pie;
    pie.setup(old->root, ofVec3f(512, 768, 0), 150);
    pie.windowResized(1024, 768);
    pie.mouseTouchDown(512, 700, true, 0, 0);
    pie.mouseTouchDown(512, 543, true, 0, 0);
    pie.mouseTouchDown(627.88f, 411.35f, true, 0, 0);
    ASSERT_EQ(pie.getDraggedNodes().size(), 1u);

    KitchenMenuTree renewed;
    pie.setup(renewed.root, ofVec3f(512, 768, 0), 150);
    old.reset();
    EXPECT_EQ(pie.getDraggedNodes().size(), 1u);
    EXPECT_NEAR(cornerDistance(renewed.bass), 20, 1e-4);

    RecordingScope scope;
    pie.draw();
    ASSERT_EQ(scope.recorder.commands.size(), 2u);  // the closed root, then the copy
    EXPECT_EQ(scope.recorder.commands[1].style.color, ofColor(171, 0, 171, 75));
    EXPECT_TRUE(pie.mouseTouchMoved(900, 100, true, 0, 0));
    EXPECT_EQ(pie.getDraggedNodes()[0]->getOrigin(), ofVec3f(900, 100, 0));
}

// Without setup there is no tree: presses and moves are not consumed and draw records nothing.
TEST(MenuWithoutTreeTest, NothingButTheCopiesIsThere) {
    ofSetWindowSizeForTesting(1024, 768);
    ofxMirelSHPM pie;
    EXPECT_FALSE(pie.mouseTouchDown(512, 700, true, 0, 0));
    EXPECT_FALSE(pie.mouseTouchMoved(512, 700, true, 0, 0));
    RecordingScope scope;
    pie.draw();
    EXPECT_TRUE(scope.recorder.commands.empty());
}

// A childless node that is not a leaf has nothing to copy.
TEST(MenuLoneRootTest, PressOnAChildlessRootOpensItWithoutACopy) {
    ofSetWindowSizeForTesting(1024, 768);
    ofxMirelSHPMNode root(kRootColour, MirelHelpers::LOOP_ROOT);
    ofxMirelSHPM pie;
    pie.setup(&root, ofVec3f(), 150);
    EXPECT_EQ(pie.levels, 0);
    EXPECT_TRUE(pie.mouseTouchDown(512, 700, true, 0, 0));
    EXPECT_TRUE(root.active);
    EXPECT_TRUE(pie.getDraggedNodes().empty());
    RecordingScope scope;
    pie.draw();  // an open root without children draws no disc
    EXPECT_EQ(scope.recorder.commands.size(), 1u);
}

}  // namespace

// A picked leaf stays open and counts one open ring, not its depth: under a category
// with a single leaf, reopening the category leaves its ring of leaves uncounted.
TEST(MenuSingleLeafTest, AnOpenLeafCountsOneRing) {
    ofSetWindowSizeForTesting(1024, 768);
    ofxMirelSHPMNode root(kRootColour, MirelHelpers::LOOP_ROOT);
    ofxMirelSHPMNode drums(kCategoryColour, MirelHelpers::LOOP_DRUMS);
    ofxMirelBeatNode only(kRed, "sound/Country_Drums.aif", -1, MirelHelpers::LOOP_DRUMS, 32);
    drums.addChild(&only);
    root.addChild(&drums);
    ofxMirelSHPM pie;
    pie.setup(&root, ofVec3f(512, 768, 0), 150);
    pie.mouseTouchDown(512, 700, true, 0, 0);
    pie.mouseTouchDown(512, 543, true, 0, 0);               // drums, straight above the centre
    // (600, 393) is about 385 px from the centre: inside ring 2 while drums is open, yet not on
    // the leaf at (512, 393). The press is consumed and drums stays open.
    EXPECT_TRUE(pie.mouseTouchDown(600, 393, true, 0, 0));  // ring 2, beside the leaf
    EXPECT_TRUE(drums.active);

    pie.mouseTouchDown(512, 393, true, 0, 0);  // the leaf
    pie.mouseTouchDown(512, 543, true, 0, 0);  // drums again
    ASSERT_TRUE(drums.active && only.active);
    // Now the leaf and drums are both open, and the same point counts as outside. The press is not
    // consumed and closes the root, while the one copy remains.
    EXPECT_FALSE(pie.mouseTouchDown(600, 393, true, 0, 0));
    EXPECT_FALSE(root.active);
    EXPECT_EQ(pie.getDraggedNodes().size(), 1u);
}
