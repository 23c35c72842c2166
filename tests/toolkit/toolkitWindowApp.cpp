// A small program the window tests run under Xvfb. It tells on stdout, one line each,
// which of its operations the toolkit called. Modes:
//   loop N   draws nothing and quits through ofExit after N frames;
//   frame N  draws a known picture and, in frame N-1, grabs it and saves "frame.png";
//            at its destruction it tells which of the GL objects it saw the toolkit
//            draw with are still there;
//   keys     draws the known picture until Escape; 's' grabs it between frames and
//            saves "between.png";
//   term N   draws nothing and, after N frames, sends itself SIGTERM.
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <GL/glew.h>

#include "ofMain.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void soundShutdown() { say("soundShutdown"); }

// The low-pass star of a loop: 16 points, alternately at the inner and outer radius.
void star(float cx, float cy, float inner, float outer) {
    ofBeginShape();
    float a = 0;
    for (int i = 0; i < 16; i++) {
        float r = i % 2 == 0 ? inner : outer;
        ofVertex(std::cos(a) * r + cx, std::sin(a) * r + cy);
        a += 0.3926991f;
    }
    ofEndShape(false);
}

class WindowApp : public ofBaseApp {
public:
    WindowApp(std::string mode_, int frames_) : mode(std::move(mode_)), frames(frames_) {}
    ~WindowApp() override {
        if (mode == "frame") say("gl objects kept:" + keptGLObjects());
        say("destroyed");
    }

    void setup() override {
        char cwd[4096];
        say("setup " + ofToString(ofGetWidth()) + "x" + ofToString(ofGetHeight()));
        say(std::string("folder ") + (getcwd(cwd, sizeof cwd) ? cwd : "?"));
        say("data " + ofToDataPath("x.png"));
        ofSetSoundShutdownHook(soundShutdown);
        ofBackground(0, 0, 64);
        ofSetFrameRate(60);
        ofSetCircleResolution(40);
        ofEnableAlphaBlending();
        ofDisableArbTex();
        // 16 by 8, a blue top row over white, to be drawn at its own size.
        std::vector<uint8_t> pixels(16 * 8 * 4, 255);
        for (int x = 0; x < 16; x++) pixels[size_t(x) * 4] = pixels[size_t(x) * 4 + 1] = 0;
        picture.setFromPixels(pixels.data(), 16, 8, OF_IMAGE_COLOR_ALPHA);
    }
    void update() override {
        say("update " + ofToString(ofGetElapsedTimeMillis()));
        if (ofGetFrameNum() < (unsigned long)frames) return;
        if (mode == "loop" || mode == "frame") ofExit(0);
        if (mode == "term" && !signalled) {
            signalled = true;
            std::raise(SIGTERM);
        }
    }
    void draw() override {
        say("draw " + ofToString(ofGetFrameNum()));
        if (mode == "frame" || mode == "keys") drawKnownFrame();
    }
    void exit() override { say("exit"); }
    void windowResized(int w, int h) override { say("windowResized " + ofToString(w) + "x" + ofToString(h)); }
    void keyPressed(int key) override {
        say("keyPressed " + ofToString(key));
        if (key == 's') save("between.png");
    }
    void keyReleased(int key) override { say("keyReleased " + ofToString(key)); }
    void mousePressed(int x, int y, int button) override { say(mouse("mousePressed", x, y, button)); }
    void mouseDragged(int x, int y, int button) override { say(mouse("mouseDragged", x, y, button)); }
    void mouseReleased(int x, int y, int button) override { say(mouse("mouseReleased", x, y, button)); }

private:
    static std::string mouse(const char* what, int x, int y, int button) {
        return std::string(what) + " " + ofToString(x) + " " + ofToString(y) + " " + ofToString(button);
    }

    void drawKnownFrame() {
        ofFill();
        ofSetColor(255, 0, 0);
        ofRect(20, 20, 100, 60);
        ofSetColor(0, 255, 0);
        ofCircle(300, 100, 50);
        ofSetColor(255, 255, 0);
        star(500, 300, 30, 100);
        ofNoFill();
        ofSetLineWidth(6);
        ofSetColor(255, 255, 255);
        ofLine(20, 400, 400, 400);
        ofCircle(200, 600, 80);
        // Half-transparent white over the red rectangle's right half.
        ofFill();
        ofSetColor(255, 255, 255, 128);
        ofRect(70, 20, 50, 60);
        ofSetHexColor(0xFFFFFF);
        picture.draw(700, 500);
        if (mode != "frame") return;
        // What the frame is drawn into and with, as the GL has it bound now.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        if (ofGetFrameNum() == (unsigned long)frames - 1) save("frame.png");
    }

    std::string keptGLObjects() const {
        std::string kept;
        if (framebuffer == 0 || glIsFramebuffer(GLuint(framebuffer))) kept += " framebuffer";
        if (renderbuffer == 0 || glIsRenderbuffer(GLuint(renderbuffer))) kept += " renderbuffer";
        if (texture == 0 || glIsTexture(GLuint(texture))) kept += " texture";
        return kept.empty() ? " none" : kept;
    }

    static void save(const std::string& name) {
        ofImage shot;
        shot.grabScreen(0, 0, ofGetWidth(), ofGetHeight());
        shot.saveImage(name);
        say("saved " + ofToDataPath(name));
    }

    std::string mode;
    int frames;
    bool signalled = false;
    ofImage picture;
    GLint framebuffer = 0, renderbuffer = 0, texture = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "loop";
    int frames = argc > 2 ? std::atoi(argv[2]) : 5;
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    ofRunApp(new WindowApp(mode, frames));
}
