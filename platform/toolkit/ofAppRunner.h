#pragma once
// Window, frame loop and the running application.
#include <string>

#include "ofVec3f.h"

class ofBaseApp;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// Key codes: ASCII for ordinary keys; GLUT's special keys (arrows, F1...) arrive as
// their GLUT code plus OF_KEY_MODIFIER.
enum { OF_KEY_ESC = 27, OF_KEY_MODIFIER = 0x0100 };

// The GLUT window. main() owns it; the toolkit only refers to it.
class ofAppGlutWindow {
public:
    ofAppGlutWindow() = default;
};

// Opens the window (not yet shown until ofRunApp).
void ofSetupOpenGL(ofAppGlutWindow* window, int w, int h, int screenMode);

// Working folder = executable's folder, data root = "data/" beside it, exit handler,
// random seed, elapsed clock, app->setup(), app->update() once, then the main loop.
// Never returns; the process ends through the exit handler, which calls the sound
// shutdown hook first, then app->exit(), once, and then deletes the app.
void ofRunApp(ofBaseApp* app);

ofBaseApp* ofGetAppPtr();
// Tests put an application object in place without running it.
void ofSetAppPtr(ofBaseApp* app);

// The window's size in pixels, at least 1 by 1 once a window is open (a minimised window
// included); the size asked of ofSetupOpenGL until the window shows; 0 by 0 before.
int ofGetWidth();
int ofGetHeight();
// Tests choose the size that ofGetWidth/ofGetHeight report without a window.
void ofSetWindowSizeForTesting(int w, int h);

// A point in window pixels as fractions of the window (x / width, y / height), and back,
// at the window's size now; z is 0. The pointer handlers take a point in either form (the
// mouse's pixels, a touch's fractions): with the flag unset the point is already in the
// form asked for and passes through.
ofVec3f ofNormalisedPoint(float x, float y, bool fromPixels = true);
ofVec3f ofPixelPoint(float x, float y, bool fromNormalised = true);

void ofSetFrameRate(int targetRate);
float ofGetFrameRate();
unsigned long ofGetFrameNum();

// The sound layer registers its shutdown here when it opens the sound system; the exit
// handler runs it before the app's exit().
void ofSetSoundShutdownHook(void (*hook)());

// Ends the process through the exit handler (as Escape does, and SIGINT or SIGTERM at
// the next frame). Called again from within the exit handler, it returns.
void ofExit(int status = 0);
