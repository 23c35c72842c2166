#pragma once
// The seam between drawing calls and pixels: OpenGL in the program, a recorder in tests.
#include <cstdint>
#include <vector>

#include "ofColor.h"
#include "ofVec3f.h"

struct ofDrawStyle {
    ofColor color;  // alpha already limited to 0..255
    bool fill = true;
    float lineWidth = 1;
    int circleResolution = 20;
    bool alphaBlending = false;
    bool smoothing = false;
};

class ofRenderer {
public:
    virtual ~ofRenderer() = default;
    virtual void clear(const ofColor& background) = 0;
    virtual void drawCircle(float x, float y, float z, float radius, const ofDrawStyle& style) = 0;
    virtual void drawRect(float x, float y, float w, float h, const ofDrawStyle& style) = 0;
    virtual void drawLine(const ofVec3f& a, const ofVec3f& b, const ofDrawStyle& style) = 0;
    // A polygon, convex or not; closed when close is set (outlines) — filled shapes are always closed.
    virtual void drawShape(const std::vector<ofVec3f>& vertices, bool close, const ofDrawStyle& style) = 0;
    // RGBA pixels, top row first, drawn with the top-left corner at (x, y) and size w × h.
    virtual void drawImage(const std::vector<uint8_t>& rgba, int pixelWidth, int pixelHeight, float x, float y, float w,
                           float h, const ofDrawStyle& style) = 0;
    // Reads RGB pixels of the window, top row first. Returns false when there is nothing to read.
    virtual bool readPixels(int x, int y, int w, int h, std::vector<uint8_t>& rgb) = 0;
};

// The renderer that drawing calls go to. The program installs the OpenGL one; tests
// install a recorder. With none installed, drawing calls do nothing.
void ofSetRenderer(ofRenderer* renderer);
ofRenderer* ofGetRenderer();

// The recorder for tests, ofRecordingRenderer, lives in its own header.
#include "ofRecordingRenderer.h"
