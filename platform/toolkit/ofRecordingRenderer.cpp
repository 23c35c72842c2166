/*
 * Records each drawing call as a Command appended to commands instead of drawing, keeping its
 * kind, points, style and sizes so a frame's calls can be inspected afterwards. A clear stores the
 * background as its style's colour and also in lastClear. Images keep only position and drawn
 * size, not their pixels.
 */
#include "ofRecordingRenderer.h"

namespace {

// Fills the fields every kind shares; each caller then sets its own (radius, w and h, close).
ofRecordingRenderer::Command command(ofRecordingRenderer::Kind kind, std::vector<ofVec3f> points,
                                     const ofDrawStyle& style) {
    ofRecordingRenderer::Command c;
    c.kind = kind;
    c.points = std::move(points);
    c.style = style;
    return c;
}

}  // namespace

void ofRecordingRenderer::clear(const ofColor& background) {
    ofDrawStyle cleared;
    cleared.color = background;
    Command c = command(CLEAR, {}, cleared);
    commands.push_back(c);
    lastClear = background;
}

void ofRecordingRenderer::drawCircle(float x, float y, float z, float radius, const ofDrawStyle& style) {
    Command c = command(CIRCLE, {ofVec3f(x, y, z)}, style);
    c.radius = radius;
    commands.push_back(c);
}

void ofRecordingRenderer::drawRect(float x, float y, float w, float h, const ofDrawStyle& style) {
    Command c = command(RECT, {ofVec3f(x, y)}, style);
    c.w = w;
    c.h = h;
    commands.push_back(c);
}

void ofRecordingRenderer::drawLine(const ofVec3f& a, const ofVec3f& b, const ofDrawStyle& style) {
    Command c = command(LINE, {a, b}, style);
    commands.push_back(c);
}

void ofRecordingRenderer::drawShape(const std::vector<ofVec3f>& vertices, bool close, const ofDrawStyle& style) {
    // The vertices are copied into the command, so emptying the caller's list afterwards leaves
    // the record intact.
    Command c = command(SHAPE, vertices, style);
    c.close = close;
    commands.push_back(c);
}

void ofRecordingRenderer::drawImage(const std::vector<uint8_t>&, int, int, float x, float y, float w, float h,
                                    const ofDrawStyle& style) {
    Command c = command(IMAGE, {ofVec3f(x, y)}, style);
    c.w = w;
    c.h = h;
    commands.push_back(c);
}

// A recorder has no pixels; a grab finds nothing to read.
bool ofRecordingRenderer::readPixels(int, int, int, int, std::vector<uint8_t>&) { return false; }
