#include "ofAppRunner.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "ofBaseApp.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

ofBaseApp* app = nullptr;
ofGLRenderer glRenderer;
bool windowOpen = false;
int windowWidth = 0;
int windowHeight = 0;
int reportedWidth = -1;
int reportedHeight = -1;

Clock::duration framePeriod = std::chrono::microseconds(1000000 / 60);
Clock::time_point lastFrame;
Clock::time_point nextDue;  // frames keep to the period's grid, so oversleeping does not add up
bool frameStarted = false;
bool framePending = false;  // an update ran whose draw is still to come
unsigned long frameNum = 0;
float frameRate = 0;

int buttonInUse = 0;
std::optional<int> releaseDue;  // the key release that a repeat may still take back
void (*soundShutdown)() = nullptr;
std::atomic<bool> exitHandlerRan{false};
volatile std::sig_atomic_t stopSignal = 0;

std::string executableFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

// The one way out: the sound system closes first, so the loops the app unloads in its
// exit make no more calls into it; then the app, once, and its destruction.
void exitHandler() {
    if (exitHandlerRan.exchange(true)) return;
    if (soundShutdown) soundShutdown();
    if (ofBaseApp* running = app) {
        running->exit();
        app = nullptr;
        // The app has drawn its last; the window's context is still current.
        glRenderer.releaseGL();
        delete running;
    }
}

// A signal handler may only set a flag; the frame loop leaves through ofExit.
void onStopSignal(int) { stopSignal = 1; }

// The app hears the window's size when it changes, and once before the first frame.
void reportSize() {
    if (!app || (windowWidth == reportedWidth && windowHeight == reportedHeight)) return;
    reportedWidth = windowWidth;
    reportedHeight = windowHeight;
    app->windowResized(windowWidth, windowHeight);
}

void onReshape(int w, int h) {
    // A minimised or collapsed window still has a size of at least one pixel, so no
    // one divides by zero.
    windowWidth = std::max(1, w);
    windowHeight = std::max(1, h);
    reportSize();
}

// X repeats a held key as a release followed at once by a press, the two arriving together.
// A release waits until the events at hand are handled (the next frame) or another input
// comes; a press of its own key right after it takes it back. So a held key is one press
// and one release.
void sayDueRelease() {
    if (!releaseDue) return;
    const int key = *releaseDue;
    releaseDue.reset();
    if (app) app->keyReleased(key);
}

void keyDown(int key) {
    if (releaseDue == key) {
        releaseDue.reset();
        return;
    }
    sayDueRelease();
    if (app) app->keyPressed(key);
    if (key == OF_KEY_ESC) ofExit(0);
}

void keyUp(int key) {
    sayDueRelease();
    releaseDue = key;
}

void onIdle() {
    if (stopSignal) ofExit(0);
    sayDueRelease();
    // On the grid of the period, but at 60 frames a second never sooner than 16 ms after
    // the last frame.
    Clock::duration shortest = std::min<Clock::duration>(framePeriod, std::chrono::milliseconds(16));
    Clock::time_point due = std::max(nextDue, lastFrame + shortest);
    if (frameStarted && Clock::now() < due) std::this_thread::sleep_until(due);
    Clock::time_point now = Clock::now();
    // After a stall the grid starts afresh instead of racing to catch up.
    nextDue = now - due > framePeriod ? now + framePeriod : due + framePeriod;
    if (frameStarted) {
        float seconds = std::chrono::duration<float>(now - lastFrame).count();
        if (seconds > 0) frameRate = frameRate == 0 ? 1 / seconds : 0.9f * frameRate + 0.1f / seconds;
    }
    lastFrame = now;
    frameStarted = true;
    reportSize();
    if (app) app->update();
    framePending = true;
    glutPostRedisplay();
}

void onDisplay() {
    glRenderer.beginFrame(windowWidth, windowHeight);
    ofClear();
    // A window shown before its first frame is only cleared: the app draws after it updated.
    if (app && (framePending || frameNum > 0)) app->draw();
    // The offscreen frame reaches the back buffer before the swap, so the window shows
    // this frame, not the one before.
    glRenderer.endFrame();
    glutSwapBuffers();
    if (framePending) {
        framePending = false;
        frameNum++;
    }
}

void trackMouse(int x, int y) {
    sayDueRelease();
    if (!app) return;
    app->mouseX = x;
    app->mouseY = y;
}

void onMouse(int button, int state, int x, int y) {
    trackMouse(x, y);
    // freeglut reports each notch of a wheel as a press and a release of buttons 3 to 6
    // (up, down, left, right); a wheel is no button.
    if (!app || (button >= 3 && button <= 6)) return;
    if (state == GLUT_DOWN) {
        buttonInUse = button;
        app->mousePressed(x, y, button);
    } else {
        app->mouseReleased(x, y, button);
        app->mouseReleased();
    }
}

void onMotion(int x, int y) {
    trackMouse(x, y);
    if (app) app->mouseDragged(x, y, buttonInUse);
}

void onPassiveMotion(int x, int y) {
    trackMouse(x, y);
    if (app) app->mouseMoved(x, y);
}

void onKey(unsigned char key, int, int) { keyDown(key); }
void onKeyUp(unsigned char key, int, int) { keyUp(key); }
void onSpecialKey(int key, int, int) { keyDown(key | OF_KEY_MODIFIER); }
void onSpecialKeyUp(int key, int, int) { keyUp(key | OF_KEY_MODIFIER); }

}  // namespace

void ofSetupOpenGL(ofAppGlutWindow*, int w, int h, int screenMode) {
    int argc = 1;
    char name[] = "kitchen";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(w, h);
    glutCreateWindow(program_invocation_short_name);
    if (screenMode == OF_FULLSCREEN) glutFullScreen();
    // Closing the window returns from the main loop, and ofRunApp leaves through ofExit.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);

    glewExperimental = GL_TRUE;
    GLenum glew = glewInit();
    if (glew != GLEW_OK)
        ofLog(OF_LOG_WARNING, "ofSetupOpenGL: GLEW: %s", reinterpret_cast<const char*>(glewGetErrorString(glew)));

    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
    glutIdleFunc(onIdle);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onPassiveMotion);
    glutKeyboardFunc(onKey);
    glutKeyboardUpFunc(onKeyUp);
    glutSpecialFunc(onSpecialKey);
    glutSpecialUpFunc(onSpecialKeyUp);

    windowOpen = true;
    windowWidth = std::max(1, w);
    windowHeight = std::max(1, h);
    ofSetRenderer(&glRenderer);
}

void ofRunApp(ofBaseApp* newApp) {
    app = newApp;
    std::string folder = executableFolder();
    if (chdir(folder.c_str()) != 0) ofLog(OF_LOG_WARNING, "ofRunApp: can't enter the folder " + folder);
    ofSetDataPathRoot(folder + "/data/");
    std::atexit(exitHandler);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGHUP, onStopSignal);  // the terminal it was started from closed
    ofSeedRandom();
    ofResetElapsedTimeCounter();

    if (app) {
        app->setup();
        app->update();
    }
    if (!windowOpen) {
        ofLog(OF_LOG_FATAL_ERROR, "ofRunApp: no window; call ofSetupOpenGL first");
        ofExit(1);
    }
    glutMainLoop();
    ofExit(0);
}

ofBaseApp* ofGetAppPtr() { return app; }
void ofSetAppPtr(ofBaseApp* newApp) { app = newApp; }

int ofGetWidth() { return windowWidth; }
int ofGetHeight() { return windowHeight; }

void ofSetWindowSizeForTesting(int w, int h) {
    windowWidth = w;
    windowHeight = h;
}

ofVec3f ofNormalisedPoint(float x, float y, bool fromPixels) {
    if (!fromPixels) return ofVec3f(x, y, 0);
    return ofVec3f(x / (float)ofGetWidth(), y / (float)ofGetHeight(), 0);
}

ofVec3f ofPixelPoint(float x, float y, bool fromNormalised) {
    if (!fromNormalised) return ofVec3f(x, y, 0);
    return ofVec3f((float)ofGetWidth() * x, (float)ofGetHeight() * y, 0);
}

void ofSetFrameRate(int targetRate) {
    framePeriod =
        targetRate > 0 ? Clock::duration(std::chrono::microseconds(1000000 / targetRate)) : Clock::duration::zero();
}

float ofGetFrameRate() { return frameRate; }
unsigned long ofGetFrameNum() { return frameNum; }

void ofSetSoundShutdownHook(void (*hook)()) { soundShutdown = hook; }

void ofExit(int status) {
    // The app's own exit may call here again; the exit already under way carries on.
    if (exitHandlerRan.load()) return;
    std::exit(status);
}
