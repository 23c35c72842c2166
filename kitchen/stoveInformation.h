#pragma once
// The mini-map of a stovetop: a small outline of the two-by-two kitchen in the top left
// corner of the stovetop's quadrant, with a dot on the quadrant it belongs to.
#include "ofVec3f.h"

class stoveInformation {
public:
    // The quadrants of the kitchen, by the pan that shows them: (0, 0), (1, 0), (1, 1),
    // (0, 1). -1 (no enumerator) marks a placeholder in no quadrant; the fixed underlying
    // type makes that a valid value.
    enum mirelStove : int {
        STOVE_BOTTOM_RIGHT = 0,
        STOVE_BOTTOM_LEFT = 1,
        STOVE_TOP_LEFT = 2,
        STOVE_TOP_RIGHT = 3,
    };

    void draw();

    ofVec3f position;      // top left corner on the screen, pan included (pixels)
    ofVec3f positionInit;  // the same corner in the unpanned kitchen
    mirelStove stove = mirelStove(-1);
};
