// One frame of the full kitchen — twelve loops playing in the four pots, the menu open with
// a copy being dragged, twenty TUIO cursors on the table — against an empty frame of the
// same toolkit: with the program's OpenGL renderer in a real window (when a display can be
// opened: run under xvfb-run without one), and with the drawing recorder, which leaves the
// instrument's own work alone. Times are wall-clock from the update to the frame on screen
// (glFinish), averaged, and the slowest one in a hundred.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "benchKitchen.h"
#include "ofAppRunner.h"
#include "ofGLRenderer.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "ofRenderer.h"
#include "ofxMirelHandler.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kWarmUp = 120;
const int kRounds = 6;
const int kFramesPerRound = 100;
const int kCursors = 20;
const int kBurstCursors = 200;
const int kStrayCursors = 1000;     // a frame's stray ids, beyond the live cursors' bound
const int kStraysPerDatagram = 25;  // "set" messages in one LAN-sized datagram

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.3f %s\n", name, value, unit); }

struct Times {
    std::vector<double> ms;
    double mean() const {
        double sum = 0;
        for (double t : ms) sum += t;
        return ms.empty() ? 0 : sum / double(ms.size());
    }
    double percentile(double p) const {
        if (ms.empty()) return 0;
        std::vector<double> sorted(ms);
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    }
};

double timed(const std::function<void()>& frame) {
    const Clock::time_point t0 = Clock::now();
    frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool displayAvailable() {
    if (!std::getenv("DISPLAY")) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// Fingers resting in rows of twenty across the top, clear of the pots and of the open menu,
// each trembling a little from frame to frame as fingers do.
std::vector<oscTest::Cursor> cursorsAt(int frame, int count) {
    std::vector<oscTest::Cursor> cursors;
    for (int i = 0; i < count; ++i) {
        const float wobble = 0.002f * std::sin(0.3f * float(frame + 7 * i));
        const float x = 0.25f + 0.5f * float(i % kCursors) / float(kCursors - 1),
                    y = 0.15f - 0.012f * float(i / kCursors);
        cursors.push_back({100 + i, x + wobble, y - wobble, 0, 0});
    }
    return cursors;
}

// The instrument's frame: what arrived, the mouse dragging the copy, update, draw.
class kitchenScene {
public:
    explicit kitchenScene(bool windowOpen) : kitchen(windowOpen) {}

    bool build() {
        if (!kitchen.fillEveryPot()) return false;
        kitchen.panToCentre();
        // The mouse holds the copy; the fingers come down after its clicks, whose releases
        // would have ended their background points.
        kitchen.pressLeaf(2, 2);
        kitchen.queueTouches(cursorsAt(0, cursors));
        kitchen.update();
        return kitchen.app.handler.blobs.size() == size_t(kCursors) &&
               kitchen.app.kitchen.bgPoints.size() == size_t(kCursors) &&
               kitchen.app.kitchen.menu.draggedNodes.size() == 1;
    }
    // Listener-thread work (decoding) happens before the frame, as it does elsewhere.
    void arrive() {
        kitchen.queueTouches(cursorsAt(++frame, cursors));
        for (int first = 0; first < strays; first += kStraysPerDatagram) queueStrays(first);
    }
    void frameWork() {
        const ofVec3f centre = benchKitchen::visiblePotCentre();
        kitchen.drag(centre.x + 100 * std::sin(0.05f * float(frame)), centre.y + 40 * std::cos(0.05f * float(frame)));
        kitchen.update();
        kitchen.draw();
    }

    benchKitchen kitchen;
    int frame = 0;
    int cursors = kCursors;
    int strays = 0;

private:
    // A sender of stray ids: "set" messages alone, each for an id that no "alive" lists.
    void queueStrays(int first) {
        oscTest::Writer w;
        w.out << osc::BeginBundleImmediate;
        for (int i = first; i < std::min(strays, first + kStraysPerDatagram); ++i)
            w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << int32_t(1000000 + frame * strays + i) << 0.5f << 0.5f
                  << 0.0f << 0.0f << 0.0f << osc::EndMessage;
        w.out << osc::EndBundle;
        const oscTest::Datagram d = w.datagram();
        kitchen.app.handler.receiver.decodeDatagram(d.data(), d.size());
    }
};

void measureRecorder(kitchenScene& scene) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    Times empty, full;
    auto emptyFrame = [&] { ofClear(); };
    auto fullFrame = [&] {
        ofClear();
        scene.frameWork();
    };
    for (int i = 0; i < kWarmUp; ++i) {
        scene.arrive();
        recorder.commands.clear();
        fullFrame();
    }
    size_t calls = recorder.commands.size();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            recorder.commands.clear();
            empty.ms.push_back(timed(emptyFrame));
        }
        for (int i = 0; i < kFramesPerRound; ++i) {
            scene.arrive();
            recorder.commands.clear();
            full.ms.push_back(timed(fullFrame));
        }
    }
    // The instrument's own work with the live cursors at their bound and stray ids beyond.
    scene.cursors = int(ofxMirelHandler::kMaxCursors);
    scene.strays = kStrayCursors;
    Times bound;
    for (int i = 0; i < kFramesPerRound; ++i) {
        scene.arrive();
        recorder.commands.clear();
        bound.ms.push_back(timed(fullFrame));
    }
    scene.cursors = kCursors;
    scene.strays = 0;
    ofSetRenderer(nullptr);
    report("frame_recorder_kitchen_cursor_bound_ms", bound.mean(), "ms");
    report("frame_recorder_empty_ms", empty.mean(), "ms");
    report("frame_recorder_kitchen_ms", full.mean(), "ms");
    report("frame_recorder_kitchen_p99_ms", full.percentile(0.99), "ms");
    report("frame_draw_calls", double(calls), "calls");
}

void measureGL(kitchenScene& scene, ofGLRenderer& renderer) {
    ofSetRenderer(&renderer);
    // The toolkit's frame: the frame buffer, the clear, the app's draw, the swap.
    auto toolkitFrame = [&](bool withKitchen) {
        renderer.beginFrame(ofGetWidth(), ofGetHeight());
        ofClear();
        if (withKitchen) scene.frameWork();
        glutSwapBuffers();
        renderer.endFrame();
        glFinish();
    };
    Times empty, full;
    for (int i = 0; i < kWarmUp; ++i) {
        scene.arrive();
        toolkitFrame(true);
        glutMainLoopEvent();
    }
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            empty.ms.push_back(timed([&] { toolkitFrame(false); }));
            glutMainLoopEvent();
        }
        for (int i = 0; i < kFramesPerRound; ++i) {
            scene.arrive();
            full.ms.push_back(timed([&] { toolkitFrame(true); }));
            glutMainLoopEvent();
        }
    }
    report("frame_gl_empty_ms", empty.mean(), "ms");
    report("frame_gl_kitchen_ms", full.mean(), "ms");
    report("frame_gl_kitchen_p99_ms", full.percentile(0.99), "ms");
    report("frame_gl_ratio", full.mean() / empty.mean(), "x_empty_frame");

    // Frames of the kitchen under a load of cursors, after one to take them in.
    auto underLoad = [&](int cursors, int strays) {
        scene.cursors = cursors;
        scene.strays = strays;
        scene.arrive();
        toolkitFrame(true);
        Times load;
        for (int i = 0; i < kFramesPerRound; ++i) {
            scene.arrive();
            load.ms.push_back(timed([&] { toolkitFrame(true); }));
            glutMainLoopEvent();
        }
        scene.cursors = kCursors;
        scene.strays = 0;
        return load;
    };
    // A burst: two hundred fingers on the table, each with its disc and its background point.
    report("frame_gl_kitchen_200_cursors_ms", underLoad(kBurstCursors, 0).mean(), "ms");
    // A sender of stray ids: the live cursors stand at their bound, and a thousand more ids
    // come every frame, each left out.
    const Times bound = underLoad(int(ofxMirelHandler::kMaxCursors), kStrayCursors);
    ofSetRenderer(nullptr);
    if (scene.kitchen.app.handler.blobs.size() != ofxMirelHandler::kMaxCursors) {
        std::fprintf(stderr, "kitchen_frame: the live cursors are not at their bound\n");
        std::exit(1);
    }
    report("frame_gl_kitchen_cursor_bound_ms", bound.mean(), "ms");
    report("frame_gl_kitchen_cursor_bound_p99_ms", bound.percentile(0.99), "ms");
}

}  // namespace

int main() {
    const bool gl = displayAvailable();
    ofAppGlutWindow window;
    if (gl) {
        ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
        for (int i = 0; i < 10; ++i) glutMainLoopEvent();
        ofSetRenderer(nullptr);  // each measurement installs its own
    }
    ofGLRenderer renderer;

    kitchenScene scene(gl);
    if (!scene.build()) {
        std::fprintf(stderr, "kitchen_frame: the kitchen did not take the scene (loops, cursors, copy)\n");
        return 1;
    }
    // Past the first beat every pot plays one loop of each type.
    const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(1100);
    while (Clock::now() < settle) {
        scene.arrive();
        scene.frameWork();
    }
    const int playing = scene.kitchen.loopsPlaying();
    report("frame_loops_playing", playing, "loops");
    if (playing != 12) {
        std::fprintf(stderr, "kitchen_frame: %d loops play, not one of each kind in every pot\n", playing);
        return 1;
    }

    measureRecorder(scene);
    if (gl) {
        measureGL(scene, renderer);
        renderer.releaseGL();
    } else
        std::fprintf(stderr, "kitchen_frame: no display, no OpenGL figures (run under xvfb-run)\n");
    return 0;
}
