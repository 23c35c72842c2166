/*
 * Runs a two-state app. The title shows the centred logo until a mouse or touch release switches
 * appState to running; from then on frames and pointer and touch events reach the kitchen.
 * Releasing the r key tears the kitchen down, sets it up again and returns to the title. Key
 * presses, window resizes and exit reach the kitchen in either state.
 */
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"

namespace {

const int titleState = 0;
const int runningState = 2;
const int resetKey = 'r';

}  // namespace

void testApp::setup() {
    ofBackground(0, 0, 0, 255);
    ofSetFrameRate(60);
    ofSetCircleResolution(40);
    ofEnableAlphaBlending();
    ofEnableSmoothing();
    ofDisableArbTex();  // before any image is loaded
    logo.loadImage("images/orvan_logo.png");
    kitchen.setup();
    handler.setup();
    // Touches are raised only by handler.update(), which runs after this: none is missed.
    ofAddListener(ofEvents.touchDown, this, &testApp::touchDown);
    ofAddListener(ofEvents.touchUp, this, &testApp::touchUp);
}

void testApp::update() {
    if (appState == runningState) kitchen.update();
    handler.update();
}

void testApp::draw() {
    if (appState == runningState) {
        kitchen.draw();
    } else {
        ofSetHexColor(0xFFFFFF);
        const int w = ofGetWidth();
        const int h = ofGetHeight();
        // w / 2 is integer division before the float conversion, so a 1025-pixel-wide window
        // centres the logo on 512.
        logo.draw(float(w / 2) - 0.5f * logo.getWidth(), float(h / 2) - 0.5f * logo.getHeight());
    }
    handler.drawBlobs();
}

void testApp::exit() { kitchen.exit(); }

void testApp::windowResized(int w, int h) { kitchen.windowResized(w, h); }

void testApp::keyPressed(int key) { kitchen.keyPressed(key); }

void testApp::keyReleased(int key) {
    // Only the release of 'r' acts, in either state; its press has already reached the kitchen
    // through keyPressed.
    if (key != resetKey) return;
    kitchen.exit();
    kitchen.setup();
    appState = titleState;
}

void testApp::mouseDragged(int x, int y, int button) {
    if (appState == runningState) kitchen.mouseTouchMoved(float(x), float(y), true, button, 0);
}

void testApp::mousePressed(int x, int y, int button) {
    if (appState == runningState) kitchen.mouseTouchDown(float(x), float(y), true, button, 0);
}

void testApp::mouseReleased(int x, int y, int button) {
    if (appState == runningState)
        kitchen.mouseTouchUp(float(x), float(y), true, button, 0);
    else
        appState = runningState;  // the release that starts the kitchen reaches nothing
}

void testApp::touchDown(ofTouchEventArgs& touch) {
    if (appState == runningState) kitchen.mouseTouchDown(touch.x, touch.y, false, 0, touch.id);
}

void testApp::touchUp(ofTouchEventArgs& touch) {
    if (appState == runningState)
        kitchen.mouseTouchUp(touch.x, touch.y, false, 0, touch.id);
    else
        appState = runningState;
}
