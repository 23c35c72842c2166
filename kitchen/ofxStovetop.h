#pragma once
// One quadrant of the two-by-two kitchen: a pot and its mini-map. Mostly a forwarder to
// the pot; it adds the quadrant's layout, the pan it remembers for window resizes and
// the cross-fade gain of its quadrant.
#include "ofBaseApp.h"
#include "ofVec3f.h"
#include "ofxCookableNode.h"
#include "ofxPot.h"
#include "stoveInformation.h"

class ofxStovetop : public ofBaseApp {
public:
    // A placeholder in no quadrant, replaced by assignment before use.
    ofxStovetop();
    // origin: the pot's centre in pixels of the unpanned kitchen; bpm: the tempo.
    ofxStovetop(stoveInformation::mirelStove stove, ofVec3f origin, int bpm);

    void draw() override;
    void exit() override;
    // Lays the pot and the mini-map out for the current window size and applies the
    // remembered pan again; w and h are not read.
    void windowResized(int w, int h) override;
    void mouseDragged(int x, int y, int button) override;

    // The frame's beat index 0..15, handed to the pot.
    using ofBaseApp::update;
    void update(int beat);

    bool mouseTouchDown(float x, float y, bool isMouse, int button, int id);
    bool mouseTouchMoved(float x, float y, bool isMouse, int button, int id);
    void mouseTouchUp(float x, float y, bool isMouse, int button, int id);

    // The pot's gain for the kitchen's normalised pan (z ignored).
    float getCrossfadeVolume(ofVec3f pan);
    // offset: the pan in pixels. Places pot, loops and mini-map at their unpanned
    // positions plus the offset, so pans never accumulate.
    void drag(ofVec3f offset);
    // Pixels with isMouse set, otherwise normalised; the rim belongs to the pot.
    bool isPointInPot(float x, float y, bool isMouse);
    void addCookElement(ofxCookableNode loop);

    ofxPot pot;
    stoveInformation information;
    stoveInformation::mirelStove stove;
    // The last pan given to drag, both components divided by the window's width.
    ofVec3f dragNorm;
};
