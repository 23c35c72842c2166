#include "ofxMirelBlob.h"

#include <algorithm>
#include <cmath>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

namespace {

// The pixel centre, truncated toward zero. The position comes from the network, so a
// non-finite product has no pixel and a huge one is held far off the window before the
// conversion, which would be undefined outside the int range.
bool toPixel(float v, int& pixel) {
    if (!std::isfinite(v)) return false;
    pixel = int(std::clamp(v, -1e9f, 1e9f));
    return true;
}

}  // namespace

ofxMirelBlob::ofxMirelBlob(int32_t id, float x_, float y_, float xSpeed_, float ySpeed_)
    : sessionId(id), x(x_), y(y_), xSpeed(xSpeed_), ySpeed(ySpeed_) {
    color.a = 255;
    color.r = (unsigned char)int(ofRandomuf() * 255);
    color.g = (unsigned char)int(ofRandomuf() * 255);
    color.b = (unsigned char)int(ofRandomuf() * 255);
}

void ofxMirelBlob::draw() {
    ofSetColor(color.r, color.g, color.b, color.a);
    int cx, cy;
    if (!toPixel(float(ofGetWidth()) * x, cx) || !toPixel(float(ofGetHeight()) * y, cy)) return;
    ofCircle(float(cx), float(cy), 20.0f);
}
