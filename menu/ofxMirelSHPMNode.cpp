#include "ofxMirelSHPMNode.h"

#include <cmath>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

namespace {

// 2π in double precision; each angle step is 2π/n rounded once to single precision, so
// corners come out the same whether built at construction or by setOrigin.
constexpr double kTwoPi = 6.283185307179586;

int cornerCount(MirelHelpers::MIREL_LOOPTYPE type) {
    switch (type) {
        case MirelHelpers::LOOP_DRUMS: return 4;
        case MirelHelpers::LOOP_BASS: return 5;
        case MirelHelpers::LOOP_LEAD: return 6;
        default: return 0;  // the root is a circle; unknown kinds have no shape
    }
}

float cornerStep(int count) { return (float)(kTwoPi / count); }

// Pixels pass through; normalised points scale by the window size now.
ofVec3f toPixels(ofVec3f point, bool isMouse, float normalisedZ) {
    if (isMouse) return point;
    ofVec3f pixels = ofPixelPoint(point.x, point.y);
    pixels.z = normalisedZ;
    return pixels;
}

}  // namespace

ofxMirelSHPMNode::ofxMirelSHPMNode(ofColor color_, MirelHelpers::MIREL_LOOPTYPE loopType_)
    : loopType(loopType_), color(color_) {
    int count = cornerCount(loopType);
    if (count > 0) buildCorners(count, cornerStep(count));
}

ofxMirelSHPMNode::~ofxMirelSHPMNode() = default;

// Corner k (1..n) at angle k·s, from +x towards +y (down on screen): the last corner lies
// on the +x axis, and the square's first corner straight below the centre.
void ofxMirelSHPMNode::buildCorners(int count, float step) {
    const float r = (float)radius;
    vertices.clear();
    vertices.reserve(count);
    for (int k = 1; k <= count; ++k) {
        const float angle = (float)k * step;
        vertices.emplace_back(r * std::cos(angle), r * std::sin(angle), 0.0f);
    }
}

void ofxMirelSHPMNode::setOrigin(ofVec3f point, bool isMouse) {
    origin = toPixels(point, isMouse, 0.0f);
    const int count = (int)vertices.size();
    if (count >= 1) buildCorners(count, cornerStep(count));
}

void ofxMirelSHPMNode::setOriginInit(ofVec3f point, bool isMouse) { originInit = toPixels(point, isMouse, point.z); }

ofVec3f ofxMirelSHPMNode::getOrigin() const { return origin; }
ofVec3f ofxMirelSHPMNode::getOriginInit() const { return originInit; }

int ofxMirelSHPMNode::getRadius() const { return radius; }
void ofxMirelSHPMNode::setRadius(int radius_) { radius = radius_; }

void ofxMirelSHPMNode::setActive(bool active_) { active = active_; }
bool ofxMirelSHPMNode::isActive() const { return active; }

void ofxMirelSHPMNode::addChild(ofxMirelSHPMNode* child) {
    child->setRadius(radius);
    children.push_back(child);
}

std::vector<ofxMirelSHPMNode*> ofxMirelSHPMNode::getChildren() const { return children; }

void ofxMirelSHPMNode::draw() {
    ofSetColor(color, 75);
    // Line width 0 is also the shape's outline: a polygon shows only as a fill.
    ofSetLineWidth(0);
    if (loopType == MirelHelpers::LOOP_ROOT) {
        ofCircle(origin, (float)radius);
        return;
    }
    if (vertices.empty()) return;
    ofBeginShape();
    for (const ofVec3f& corner : vertices) ofVertex(origin.x + corner.x, origin.y + corner.y);
    ofEndShape(false);
}

bool ofxMirelSHPMNode::isPointInside(ofVec3f point) const {
    const ofVec3f at = ofPixelPoint(point.x, point.y);
    const float px = at.x;
    const float py = at.y;

    if (loopType == MirelHelpers::LOOP_ROOT) {
        return ofDist(px, py, origin.x, origin.y) <= (float)radius;  // the rim counts as inside
    }

    // Crossing number. An edge counts at a corner's height only when that corner is its
    // upper end, so a level edge is never crossed and nothing divides by zero.
    bool inside = false;
    const size_t count = vertices.size();
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const ofVec3f& ci = vertices[i];
        const ofVec3f& cj = vertices[j];
        const float yi = origin.y + ci.y;
        const float yj = origin.y + cj.y;
        if ((yi <= py && py < yj) || (yj <= py && py < yi)) {
            const float xc = ci.x + (cj.x - ci.x) * ((py - origin.y) - ci.y) / (cj.y - ci.y) + origin.x;
            if (px < xc) inside = !inside;
        }
    }
    return inside;
}
