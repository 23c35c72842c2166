/*
 * Draws a stovetop's mini-map at its panned position: a translucent outline a tenth of the window
 * each way, split into four by a cross, with a filled dot on its own quadrant.
 */
#include "stoveInformation.h"

#include <algorithm>

#include "ofAppRunner.h"
#include "ofGraphics.h"

void stoveInformation::draw() {
    const ofVec3f p = position;
    ofSetColor(255, 255, 255, 100);
    ofNoFill();

    const float w = 0.1f * (float)ofGetWidth();
    const float h = (float)ofGetHeight() * 0.1f;

    ofSetLineWidth(4);
    ofRect(p.x, p.y, w, h);
    ofLine(ofVec3f(p.x + w * 0.5f, p.y, 0), ofVec3f(p.x + w * 0.5f, p.y + h, 0));
    ofLine(ofVec3f(p.x, p.y + h * 0.5f, 0), ofVec3f(p.x + w, p.y + h * 0.5f, 0));

    // The dot fits one cell: in a 1000 by 600 window, w is 100, h is 60, r is 0.8·15 = 12.
    const float r = 0.8f * std::min(w * 0.25f, h * 0.25f);
    bool hasDot = true;
    ofVec3f centre;
    switch (stove) {
        case STOVE_BOTTOM_RIGHT: centre = ofVec3f(p.x + 0.75f * w, p.y + 0.75f * h, 0); break;
        case STOVE_BOTTOM_LEFT: centre = ofVec3f(p.x + 0.25f * w, p.y + 0.75f * h, 0); break;
        case STOVE_TOP_LEFT: centre = ofVec3f(p.x + 0.25f * w, p.y + 0.25f * h, 0); break;
        case STOVE_TOP_RIGHT: centre = ofVec3f(p.x + 0.75f * w, p.y + 0.25f * h, 0); break;
        // A placeholder in no quadrant draws no dot.
        default: hasDot = false; break;
    }
    if (hasDot) {
        ofFill();
        ofCircle(centre, r);
    }
    ofSetLineWidth(1);
}
