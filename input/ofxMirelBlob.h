#pragma once
// One live TUIO cursor: its session id, normalised position, last velocity and a colour of its own.
#include <cstdint>

#include "ofColor.h"

class ofxMirelBlob {
public:
    // Draws the colour: red, green, blue, three draws of the toolkit's generator.
    ofxMirelBlob(int32_t sessionId, float x, float y, float xSpeed, float ySpeed);

    // A disc of 20 pixels radius at the cursor's place in the window.
    void draw();

    int32_t sessionId;
    float x;  // 0 left .. 1 right
    float y;  // 0 top .. 1 bottom, as the tracker sends it
    float xSpeed;
    float ySpeed;
    ofColor color;
};
