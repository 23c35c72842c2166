#include "ofxStovetop.h"

#include <cmath>
#include <utility>

#include "ofAppRunner.h"

namespace {

bool isQuadrant(stoveInformation::mirelStove stove) {
    return stove >= stoveInformation::STOVE_BOTTOM_RIGHT && stove <= stoveInformation::STOVE_TOP_RIGHT;
}

// The mini-map's corner: 2 pixels inside the top left corner of the stove's quadrant.
ofVec3f miniMapCorner(stoveInformation::mirelStove stove) {
    const float left = (float)-ofGetWidth() + 2.0f;
    const float top = (float)-ofGetHeight() + 2.0f;
    switch (stove) {
        case stoveInformation::STOVE_BOTTOM_LEFT: return ofVec3f(left, 2, 2);
        case stoveInformation::STOVE_TOP_LEFT: return ofVec3f(left, top, 2);
        case stoveInformation::STOVE_TOP_RIGHT: return ofVec3f(2, top, 2);
        default: return ofVec3f(2, 2, 2);
    }
}

}  // namespace

ofxStovetop::ofxStovetop() : stove(stoveInformation::mirelStove(-1)) {}

ofxStovetop::ofxStovetop(stoveInformation::mirelStove stove_, ofVec3f origin, int bpm) : stove(stove_) {
    if (!isQuadrant(stove)) return;
    pot = ofxPot(0x323232, ofGetHeight() / 3, origin, bpm);
    information.stove = stove;
    information.position = miniMapCorner(stove);
    information.positionInit = information.position;
}

void ofxStovetop::draw() {
    pot.draw();
    information.draw();
}

void ofxStovetop::exit() { pot.exit(); }

void ofxStovetop::windowResized(int, int) {
    if (!isQuadrant(stove)) return;
    const int W = ofGetWidth();
    const int H = ofGetHeight();
    const float hx = (float)(W / 2);
    const float hy = (float)(H / 3);
    float ox = 0, oy = 0;
    if (stove == stoveInformation::STOVE_BOTTOM_LEFT || stove == stoveInformation::STOVE_TOP_LEFT) ox = (float)-W;
    if (stove == stoveInformation::STOVE_TOP_LEFT || stove == stoveInformation::STOVE_TOP_RIGHT) oy = (float)-H;

    pot.setOriginInit(ofVec3f(hx + ox, hy + oy, 0));
    information.position = miniMapCorner(stove);
    information.positionInit = information.position;
    // The remembered pan is stored over the width for both axes, so it is expanded
    // with the width for both too.
    const float w = (float)W;
    drag(ofVec3f(w * dragNorm.x, w * dragNorm.y, w * dragNorm.z));
}

void ofxStovetop::mouseDragged(int x, int y, int button) { pot.mouseTouchMoved((float)x, (float)y, true, button, 0); }

void ofxStovetop::update(int beat) { pot.update(beat); }

bool ofxStovetop::mouseTouchDown(float x, float y, bool isMouse, int button, int id) {
    return pot.mouseTouchDown(x, y, isMouse, button, id);
}

bool ofxStovetop::mouseTouchMoved(float x, float y, bool isMouse, int button, int id) {
    return pot.mouseTouchMoved(x, y, isMouse, button, id);
}

void ofxStovetop::mouseTouchUp(float x, float y, bool isMouse, int button, int id) {
    pot.mouseTouchUp(x, y, isMouse, button, id);
}

float ofxStovetop::getCrossfadeVolume(ofVec3f pan) {
    const float x = pan.x;
    const float y = pan.y;
    // A gain that is not a finite number would reach the mixer: no quadrant is in view.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    // The first test that holds decides; the order matters on the diagonals and edges.
    switch (stove) {
        case stoveInformation::STOVE_BOTTOM_RIGHT:
            if (x == 0) return 1 - y;
            if (y == 0) return 1 - x;
            if (y >= x) return 1 - y;
            if (x > y) return 1 - x;
            break;
        case stoveInformation::STOVE_BOTTOM_LEFT:
            if (x == 1) return 1 - y;
            if (y == 0) return x;
            if (y >= 1 - x) return 1 - y;
            if (1 - x > y) return x;
            break;
        case stoveInformation::STOVE_TOP_LEFT:
            if (x == 1) return y;
            if (y == 1) return x;
            if (y >= x) return x;
            if (x > y) return y;
            break;
        case stoveInformation::STOVE_TOP_RIGHT:
            if (x == 0) return y;
            if (y == 1) return 1 - x;
            if (y >= 1 - x) return 1 - x;
            if (1 - x > y) return y;
            break;
        default: break;
    }
    return 0;
}

void ofxStovetop::drag(ofVec3f offset) {
    const int W = ofGetWidth();
    // With no width there is no pan to remember; keeping the last one lets the next
    // resize to a real size restore the view.
    if (W != 0) {
        dragNorm.x = offset.x / (float)W;
        dragNorm.y = offset.y / (float)W;
    }
    pot.drag(offset);
    information.position = information.positionInit + offset;
}

bool ofxStovetop::isPointInPot(float x, float y, bool isMouse) {
    return pot.isPointInside(ofNormalisedPoint(x, y, isMouse));
}

void ofxStovetop::addCookElement(ofxCookableNode loop) { pot.addCookElement(std::move(loop)); }
