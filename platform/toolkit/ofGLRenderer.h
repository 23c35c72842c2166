#pragma once
// The program's renderer: immediate-mode OpenGL with the origin at the top left and y
// downwards, one unit a pixel. Needs the window's GL context. Each frame is drawn into
// an offscreen framebuffer and copied to the window, so the last frame can still be read
// between frames (what a window's front buffer does not promise).
#include <vector>

#include "ofRenderer.h"

class ofGLRenderer : public ofRenderer {
public:
    // The frame loop brackets each frame: the projection follows the window's size, and
    // reads inside a frame see the frame being drawn, reads between frames the one shown.
    void beginFrame(int windowWidth, int windowHeight);
    // Copies the frame into the window's back buffer, ready to be swapped.
    void endFrame();
    // Deletes what the renderer made in the GL (the offscreen framebuffer, its colour
    // buffer, the images' texture) while the context they were made in is current; the
    // next frame or image makes them again.
    void releaseGL();

    void clear(const ofColor& background) override;
    void drawCircle(float x, float y, float z, float radius, const ofDrawStyle& style) override;
    void drawRect(float x, float y, float w, float h, const ofDrawStyle& style) override;
    void drawLine(const ofVec3f& a, const ofVec3f& b, const ofDrawStyle& style) override;
    void drawShape(const std::vector<ofVec3f>& vertices, bool close, const ofDrawStyle& style) override;
    void drawImage(const std::vector<uint8_t>& rgba, int pixelWidth, int pixelHeight, float x, float y, float w,
                   float h, const ofDrawStyle& style) override;
    bool readPixels(int x, int y, int w, int h, std::vector<uint8_t>& rgb) override;

private:
    void apply(const ofDrawStyle& style, bool lines);
    bool outlined(const ofDrawStyle& style) const { return !style.fill && style.lineWidth > 0; }
    void fillPolygon(const std::vector<ofVec3f>& vertices, const ofColor& color);
    bool prepareFramebuffer();

    int width = 0;
    int height = 0;
    bool inFrame = false;
    unsigned framebuffer = 0;
    unsigned colourbuffer = 0;
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    bool offscreen = false;  // false where the GL has no framebuffer objects: straight to the window
    unsigned texture = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<float> circleTable;  // cos, sin pairs for the last circle resolution
    int circleTableResolution = 0;
};
