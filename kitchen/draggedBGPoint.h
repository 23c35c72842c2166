#pragma once
// A touch that started on the empty background: it can pan the kitchen.
#include "ofVec3f.h"

class draggedBGPoint {
public:
    // x and y: the normalised point of the touch-down.
    draggedBGPoint(float x, float y);

    ofVec3f position;      // normalised, z 0
    float radius = 20.0f;  // drawn in pixels; also the reach of a move, in normalised units
    int color = 0xffffff;
    ofVec3f lastPosition;  // position before the last move
};
