/*
 * Keeps the current draw style, the background colour and an open shape's vertices in file-level
 * state, and forwards each drawing call with that style to the renderer ofGetRenderer returns;
 * with no renderer installed, drawing calls do nothing. Setters only change the state, so a colour
 * or fill set once holds for every later call until changed. Shapes need ofBeginShape, then
 * ofVertex calls, then ofEndShape, which hands the gathered vertices over and empties the list.
 * ofResetStyle puts all of it back to its starting values.
 */
#include "ofGraphics.h"

#include <algorithm>
#include <vector>

#include "ofRenderer.h"

namespace {

// All drawing happens on the main thread, so the state needs no lock.
ofDrawStyle style;
ofColor background(0, 0, 0);
bool usingArbTex = true;
std::vector<ofVec3f> shapeVertices;

// Used only on alpha: 300 becomes 255 and -5 becomes 0.
int clampByte(int v) { return std::clamp(v, 0, 255); }

}  // namespace

void ofBackground(int r, int g, int b, int a) { background = ofColor(r, g, b, a); }
void ofBackground(int gray) { ofBackground(gray, gray, gray); }
ofColor ofGetBackground() { return background; }

void ofClear() {
    if (ofRenderer* r = ofGetRenderer()) r->clear(background);
}

void ofSetColor(int r, int g, int b) { style.color = ofColor(r, g, b); }
void ofSetColor(int r, int g, int b, int a) { style.color = ofColor(r, g, b, clampByte(a)); }
void ofSetColor(int gray) { ofSetColor(gray, gray, gray); }
void ofSetColor(const ofColor& color) { style.color = color; }
// Goes through the four-int overload, so this alpha is clamped too.
void ofSetColor(const ofColor& color, int alpha) { ofSetColor(color.r, color.g, color.b, alpha); }
void ofSetHexColor(int hexColor) { style.color = ofColor::fromHex(hexColor); }

void ofFill() { style.fill = true; }
void ofNoFill() { style.fill = false; }
void ofSetLineWidth(float width) { style.lineWidth = width; }
// Fewer than three segments make no circle.
void ofSetCircleResolution(int resolution) { style.circleResolution = std::max(3, resolution); }
void ofEnableAlphaBlending() { style.alphaBlending = true; }
void ofDisableAlphaBlending() { style.alphaBlending = false; }
void ofEnableSmoothing() { style.smoothing = true; }
void ofDisableSmoothing() { style.smoothing = false; }
void ofDisableArbTex() { usingArbTex = false; }
bool ofGetUsingArbTex() { return usingArbTex; }

void ofCircle(float x, float y, float radius) { ofCircle(x, y, 0, radius); }
void ofCircle(float x, float y, float z, float radius) {
    if (ofRenderer* r = ofGetRenderer()) r->drawCircle(x, y, z, radius, style);
}
void ofCircle(const ofVec3f& centre, float radius) { ofCircle(centre.x, centre.y, centre.z, radius); }

void ofRect(float x, float y, float w, float h) {
    if (ofRenderer* r = ofGetRenderer()) r->drawRect(x, y, w, h, style);
}

void ofLine(float x1, float y1, float x2, float y2) { ofLine(ofVec3f(x1, y1), ofVec3f(x2, y2)); }
void ofLine(const ofVec3f& a, const ofVec3f& b) {
    if (ofRenderer* r = ofGetRenderer()) r->drawLine(a, b, style);
}

void ofBeginShape() { shapeVertices.clear(); }
void ofVertex(float x, float y) { shapeVertices.emplace_back(x, y); }
void ofVertex(const ofVec3f& p) { shapeVertices.push_back(p); }
// An empty shape is not sent, yet the list is emptied whether or not a renderer drew it, so the
// next shape starts fresh.
void ofEndShape(bool close) {
    if (!shapeVertices.empty())
        if (ofRenderer* r = ofGetRenderer()) r->drawShape(shapeVertices, close, style);
    shapeVertices.clear();
}

const ofDrawStyle& ofGetStyle() { return style; }

void ofResetStyle() {
    style = ofDrawStyle();
    background = ofColor(0, 0, 0);
    usingArbTex = true;
    shapeVertices.clear();
}
