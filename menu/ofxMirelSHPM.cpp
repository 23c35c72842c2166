#include "ofxMirelSHPM.h"

#include <algorithm>
#include <cmath>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

namespace {
constexpr double kPi = 3.141592653589793;
}

ofxMirelSHPM::~ofxMirelSHPM() {
    for (ofxMirelBeatNode* copy : draggedNodes) delete copy;
}

void ofxMirelSHPM::setup(ofxMirelSHPMNode* root_, ofVec3f origin_, int radiusStep_) {
    root = root_;
    levels = maxDepth(root);
    radiusStep = radiusStep_;
    origin = origin_;
    reset();
}

void ofxMirelSHPM::windowResized(int, int) { reset(); }

void ofxMirelSHPM::reset() {
    origin = ofVec3f((float)(ofGetWidth() / 2), (float)ofGetHeight(), 0.0f);
    if (root == nullptr) return;
    root->setOrigin(origin, true);
    root->setOriginInit(origin, true);
    root->setRadius(radiusStep);
    placeNodes(root, 1);
}

// Each parent's children spread over the upper half circle of the ring of their depth,
// around the menu's centre. setOrigin comes before setRadius on purpose: a polygon is
// rebuilt at the radius the previous layout left, so a new tree shows radius-20 polygons
// until its second layout.
void ofxMirelSHPM::placeNodes(ofxMirelSHPMNode* node, int depth) {
    const int count = (int)node->children.size();
    if (count == 0) return;
    const float step = (float)(kPi / (count + 1));
    const float dist = (float)(depth * radiusStep + radiusStep / 2);
    const int nodeRadius = (int)((float)radiusStep * 0.4f);
    for (int i = 1; i <= count; ++i) {
        ofxMirelSHPMNode* child = node->children[i - 1];
        const float angle = (float)i * step;
        child->setOrigin(ofVec3f(origin.x + dist * std::cos(angle), origin.y - std::sin(angle) * dist, 0.0f), true);
        child->setRadius(nodeRadius);
        placeNodes(child, depth + 1);
    }
}

int ofxMirelSHPM::maxDepth(ofxMirelSHPMNode* node) {
    if (node == nullptr || node->children.empty()) return 0;
    int deepest = 0;
    for (ofxMirelSHPMNode* child : node->children) deepest = std::max(deepest, maxDepth(child));
    return 1 + deepest;
}

// A picked leaf stays open and counts 1 rather than its depth; with two or more leaves
// under a category that never lowers the count of an open category.
int ofxMirelSHPM::countActiveMenuLevels(ofxMirelSHPMNode* node, int depth) {
    if (!node->isActive()) return depth;
    int levelsOpen = 1;
    for (ofxMirelSHPMNode* child : node->children)
        levelsOpen = std::max(levelsOpen, countActiveMenuLevels(child, depth + 1));
    return levelsOpen;
}

void ofxMirelSHPM::drawNodeLevels(ofxMirelSHPMNode* node, int depth) {
    if (!node->isActive() || node->children.empty()) return;
    ofSetColor(root->color, 255 / levels);
    ofCircle(origin, (float)((depth + 1) * radiusStep));
    for (ofxMirelSHPMNode* child : node->children) drawNodeLevels(child, depth + 1);
}

void ofxMirelSHPM::drawNodes(ofxMirelSHPMNode* node, int depth) {
    node->draw();
    if (!node->isActive() || node->children.empty()) return;
    for (ofxMirelSHPMNode* child : node->children) drawNodes(child, depth + 1);
}

// Filling stays on afterwards; the kitchen draws its background points relying on it.
void ofxMirelSHPM::draw() {
    ofFill();
    if (root != nullptr) {
        drawNodeLevels(root, 1);
        drawNodes(root, 1);
    }
    for (ofxMirelBeatNode* copy : draggedNodes) copy->draw();
}

// A node is tested before its children, and only open nodes are searched. A hit below a
// node closes that node's other children, so on the way back up from a leaf every
// category closes and the root stays open.
ofxMirelSHPMNode* ofxMirelSHPM::getClickedNode(ofxMirelSHPMNode* node, float x, float y, bool isMouse) {
    if (node->isPointInside(ofNormalisedPoint(x, y, isMouse))) {
        node->setActive(true);
        return node;
    }
    if (!node->isActive()) return nullptr;
    for (ofxMirelSHPMNode* child : node->children) {
        ofxMirelSHPMNode* hit = getClickedNode(child, x, y, isMouse);
        if (hit == nullptr) continue;
        for (ofxMirelSHPMNode* other : node->children)
            if (other != hit) other->setActive(false);
        return hit;
    }
    return nullptr;
}

// Leaves keep their flag; only nodes with children close.
void ofxMirelSHPM::deactivateNodes(ofxMirelSHPMNode* node) {
    if (node->children.empty()) return;
    node->setActive(false);
    for (ofxMirelSHPMNode* child : node->children) deactivateNodes(child);
}

// Whole pixels, strictly between two whole multiples of the ring width: the centre and
// the circles between rings belong to no ring. Truncation is done in float so that any
// input, however far off screen, stays defined.
bool ofxMirelSHPM::isInOpenRings(float x, float y, bool isMouse) {
    if (root == nullptr) return false;
    const ofVec3f at = ofPixelPoint(x, y, !isMouse);
    const float d = ofDist(std::trunc(at.x), std::trunc(at.y), origin.x, origin.y);
    const int open = countActiveMenuLevels(root, 0);
    for (int i = 0; i <= open; ++i)
        if ((float)(i * radiusStep) < d && d < (float)((i + 1) * radiusStep)) return true;
    return false;
}

bool ofxMirelSHPM::mouseTouchDown(float x, float y, bool isMouse, int, int) {
    if (root == nullptr) return false;
    const bool consumed = isInOpenRings(x, y, isMouse);
    ofxMirelSHPMNode* picked = getClickedNode(root, x, y, isMouse);
    if (picked == nullptr) {
        if (!consumed) deactivateNodes(root);
        return consumed;
    }
    if (!picked->children.empty()) return consumed;
    // Every childless node of a menu tree is a leaf; anything else has nothing to copy.
    if (auto* leaf = dynamic_cast<ofxMirelBeatNode*>(picked)) {
        auto* copy = new ofxMirelBeatNode(*leaf);
        copy->setOrigin(ofVec3f(x, y, 0.0f), isMouse);
        draggedNodes.push_back(copy);
    }
    return consumed;
}

// Only the oldest copy follows the pointer, whichever pointer moves.
bool ofxMirelSHPM::mouseTouchMoved(float x, float y, bool isMouse, int, int) {
    const bool consumed = isInOpenRings(x, y, isMouse);
    if (!draggedNodes.empty()) {
        draggedNodes.front()->setOrigin(ofVec3f(x, y, 0.0f), isMouse);
        return true;
    }
    return consumed;
}

void ofxMirelSHPM::mousePressed(int x, int y, int button) { mouseTouchDown((float)x, (float)y, true, button, 0); }

void ofxMirelSHPM::mouseDragged(int x, int y, int button) { mouseTouchMoved((float)x, (float)y, true, button, 0); }

std::vector<ofxMirelBeatNode*>& ofxMirelSHPM::getDraggedNodes() { return draggedNodes; }
