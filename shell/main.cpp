#include "ofAppRunner.h"
#include "testApp.h"

int main() {
    ofAppGlutWindow window;  // lives as long as the process: ofRunApp never returns
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    ofRunApp(new testApp());
}
