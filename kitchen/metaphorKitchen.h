#pragma once
// The instrument's scene: four stovetops in a two-by-two kitchen, the pie menu with the
// tree of loops it offers, the shared beat clock, the pan and the touches that started on
// the empty background.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "draggedBGPoint.h"
#include "ofBaseApp.h"
#include "ofVec3f.h"
#include "ofxMirelSHPM.h"
#include "ofxMirelSHPMNode.h"
#include "ofxStovetop.h"

class metaphorKitchen : public ofBaseApp {
    // The tree that the menu shows; the menu only refers to its root. Declared before
    // the menu so that it outlives it.
    std::vector<std::unique_ptr<ofxMirelSHPMNode>> menuTree;

public:
    metaphorKitchen() = default;
    metaphorKitchen(const metaphorKitchen&) = delete;
    metaphorKitchen& operator=(const metaphorKitchen&) = delete;
    ~metaphorKitchen() override = default;

    // Builds the stovetops, a new menu tree and starts the beat clock; called again after
    // exit() to restart. Background points and dragged leaf copies survive it.
    void setup() override;
    // The beat index from the elapsed time, handed to every stovetop.
    void update() override;
    void draw() override;
    // Unloads every loop.
    void exit() override;
    void windowResized(int w, int h) override;
    // 's' saves a 400 × 300 screenshot into the data folder.
    void keyPressed(int key) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    using ofBaseApp::mouseReleased;
    void mouseReleased(int x, int y, int button) override;

    // Pixels with isMouse set (id 0), otherwise normalised touch coordinates.
    void mouseTouchDown(float x, float y, bool isMouse, int button, int id);
    void mouseTouchMoved(float x, float y, bool isMouse, int button, int id);
    void mouseTouchUp(float x, float y, bool isMouse, int button, int id);

    // "screenshot_YYYYMMDD_HHhMMmSSs.png"; every part but the year has two digits.
    static std::string screenshotFileName(int year, int month, int day, int hours, int minutes, int seconds);

    // The pan as fractions of the window; (0, 0) shows stovetop 0. Pots read it.
    ofVec3f bgOffset;
    ofxMirelSHPM menu;
    std::array<ofxStovetop, 4> stoves;
    int tempo = 0;
    std::vector<draggedBGPoint> bgPoints;
    unsigned long startMillis = 0;  // the beat clock's origin, elapsed milliseconds at the end of setup

private:
    // A loop built from the dragged copy for a pot that holds the release point p
    // (normalised), placed there.
    void dropInto(ofxStovetop& stove, const ofxMirelBeatNode& copy, ofVec3f p);
    void panBy(const draggedBGPoint& point);
};
