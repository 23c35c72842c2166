#pragma once
// The whole instrument in the benchmark's own process: the program's testApp set up as the
// program sets it up, past its title, played through its mouse and touch entry points as a
// performer plays it. Loops sound through the real engine (to the silent output unless
// KITCHEN_AUDIO_OUTPUT says otherwise).
#include <string>
#include <vector>

#include "ofVec3f.h"
#include "testApp.h"
#include "oscTestPackets.h"

class benchKitchen {
public:
    // windowOpen: a real window exists (its size is the toolkit's); otherwise 1024 × 768.
    explicit benchKitchen(bool windowOpen = false);
    ~benchKitchen();
    benchKitchen(const benchKitchen&) = delete;
    benchKitchen& operator=(const benchKitchen&) = delete;

    // Mouse gestures in window pixels.
    void click(float x, float y);
    void press(float x, float y);
    void drag(float x, float y);
    void release(float x, float y);

    // Shows stovetop 0..3 by dragging the empty background (the menu closes first).
    void panToStove(int stove);
    // Pans to the middle of the four stovetops, where every pot shows a quarter.
    void panToCentre();
    // Opens the menu down to the leaf and presses it: its copy follows the mouse from there.
    void pressLeaf(int category, int leaf);
    // The leaf's copy dragged to a point on the visible pot (angle in radians, distance
    // as a fraction of its radius) and released there; false unless the pot took a loop.
    bool dropLeaf(int category, int leaf, float angle, float distance);
    // Every one of the thirteen loops into the pots, drums, bass and lead in each, and the
    // thirteenth in stovetop 0 waiting behind its type's first. False if one was not taken.
    bool fillEveryPot();
    int loopsInPots() const;
    // The loops in the pots whose sound plays.
    int loopsPlaying();
    // The menu's loop files, as paths, and the decoded size of each (as the engine keeps
    // it: stereo or mono 32-bit floats) in bytes, 0 for a file that does not open.
    std::vector<std::string> loopFiles() const;
    static double decodedBytes(const std::string& path);

    // One tracker frame of these cursors as the listener thread queues it, handled at the
    // next update.
    void queueTouches(const std::vector<oscTest::Cursor>& cursors);

    // The frame's work for the toolkit: update, then draw (after the toolkit's clear).
    void update();
    void draw();

    static ofVec3f visiblePotCentre();
    static const int kCategories = 3;
    static int leavesOf(int category);

    testApp app;

private:
    int fseq = 0;
};
