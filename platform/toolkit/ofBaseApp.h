#pragma once
// Base of application objects and of the scene parts. The virtual operations stand in
// the slot order the toolkit has always had: sound input, the app's own, sound output.

class ofBaseSoundInput {
public:
    virtual ~ofBaseSoundInput() = default;
    virtual void audioIn(float*, int, int, int, unsigned long long) {}
    virtual void audioIn(float*, int, int) {}
    virtual void audioReceived(float*, int, int) {}
};

class ofBaseSoundOutput {
public:
    virtual ~ofBaseSoundOutput() = default;
    virtual void audioOut(float*, int, int, int, unsigned long long) {}
    virtual void audioOut(float*, int, int) {}
    virtual void audioRequested(float*, int, int) {}
};

class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
    ofBaseApp() = default;
    virtual ~ofBaseApp() = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int, int) {}

    virtual void keyPressed(int) {}
    virtual void keyReleased(int) {}

    virtual void mouseMoved(int, int) {}
    virtual void mouseDragged(int, int, int) {}
    virtual void mousePressed(int, int, int) {}
    virtual void mouseReleased() {}
    virtual void mouseReleased(int, int, int) {}

    virtual void dragEvent(void*) {}
    virtual void gotMessage(void*) {}

    int mouseX = 0;
    int mouseY = 0;
};
