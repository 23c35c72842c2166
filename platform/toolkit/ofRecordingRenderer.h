#pragma once
#include <vector>

#include "ofRenderer.h"

// Records every drawing call of a frame, with the style it was drawn in.
class ofRecordingRenderer : public ofRenderer {
public:
    enum Kind { CLEAR, CIRCLE, RECT, LINE, SHAPE, IMAGE };
    struct Command {
        Kind kind = CLEAR;
        std::vector<ofVec3f> points;  // circle/rect: position; line: ends; shape: vertices
        float radius = 0;             // circle radius
        float w = 0, h = 0;           // rect and image size
        bool close = false;           // shape closed
        ofDrawStyle style;
    };

    void clear(const ofColor& background) override;
    void drawCircle(float x, float y, float z, float radius, const ofDrawStyle& style) override;
    void drawRect(float x, float y, float w, float h, const ofDrawStyle& style) override;
    void drawLine(const ofVec3f& a, const ofVec3f& b, const ofDrawStyle& style) override;
    void drawShape(const std::vector<ofVec3f>& vertices, bool close, const ofDrawStyle& style) override;
    void drawImage(const std::vector<uint8_t>& rgba, int pixelWidth, int pixelHeight, float x, float y, float w,
                   float h, const ofDrawStyle& style) override;
    bool readPixels(int x, int y, int w, int h, std::vector<uint8_t>& rgb) override;

    std::vector<Command> commands;
    ofColor lastClear;
};
