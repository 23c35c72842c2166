#pragma once
// The application object: a title screen in front of the kitchen, and a short forwarder of
// frames, keys, window sizes, mouse and touch events to it.
#include "metaphorKitchen.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofxMirelHandler.h"

class testApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;

    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;

    // Listeners on the toolkit's touch-down and touch-up events, raised inside handler.update().
    void touchDown(ofTouchEventArgs& touch);
    void touchUp(ofTouchEventArgs& touch);

    int appState = 0;  // 0 the title, 2 the running kitchen
    ofImage logo;
    metaphorKitchen kitchen;  // the pots read its pan through ofGetAppPtr
    ofxMirelHandler handler;
};
