// The program's own testApp in the toolkit's real frame loop and window, told on stdout:
// "port P" once set up, then per frame "frame N T L" (the frame number, the monotonic
// clock in microseconds at its update, the cursors live), and each touch-down and
// touch-up as "down|up ID X Y". Nothing of the program changes: the app only listens.
#include <cstdio>
#include <ctime>

#include "ofMain.h"
#include "testApp.h"

namespace {

long long monotonicMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

// A listener of its own: the toolkit keeps one delegate per receiver, and testApp is one.
class touchTeller {
public:
    void down(ofTouchEventArgs& t) { tell("down", t); }
    void up(ofTouchEventArgs& t) { tell("up", t); }

private:
    static void tell(const char* kind, const ofTouchEventArgs& t) {
        std::printf("%s %d %.9g %.9g\n", kind, t.id, double(t.x), double(t.y));
    }
};

class loadProbeApp : public testApp {
public:
    void setup() override {
        testApp::setup();
        // Another program holding the tracker's port must not stop the measurement.
        if (handler.receiver.getPort() == 0) handler.receiver.setup(0);
        ofAddListener(ofEvents.touchDown, &teller, &touchTeller::down);
        ofAddListener(ofEvents.touchUp, &teller, &touchTeller::up);
        // The performer's first click leaves the title: touches reach the kitchen.
        testApp::mouseReleased(0, 0, 0);
        std::printf("port %d\n", handler.receiver.getPort());
        std::fflush(stdout);
    }
    void update() override {
        testApp::update();
        std::printf("frame %lu %lld %zu\n", ofGetFrameNum(), monotonicMicros(), handler.blobs.size());
        std::fflush(stdout);
    }

private:
    touchTeller teller;
};

}  // namespace

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    ofRunApp(new loadProbeApp());
}
