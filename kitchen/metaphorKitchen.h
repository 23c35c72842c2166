#pragma once
// The kitchen scene: its operations, as the application object drives them.
#include "ofBaseApp.h"
#include "ofVec3f.h"

class metaphorKitchen : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;
    void windowResized(int w, int h) override;
    void keyPressed(int key) override;

    // Pixels with isMouse set (id 0); normalised touch coordinates otherwise (button 0).
    bool mouseTouchDown(float x, float y, bool isMouse, int button, int id);
    bool mouseTouchMoved(float x, float y, bool isMouse, int button, int id);
    void mouseTouchUp(float x, float y, bool isMouse, int button, int id);

    ofVec3f bgOffset;  // the pan, normalised; read by the pots through the running testApp
};
