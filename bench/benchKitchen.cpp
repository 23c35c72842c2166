#include "benchKitchen.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>

#include "ofAppRunner.h"
#include "ofEvents.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "ofxOscMessage.h"

namespace {

// Each stovetop's pan: stovetop 0 at (0, 0), 1 at (1, 0), 2 at (1, 1), 3 at (0, 1).
const float kStovePan[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// A point of the empty background at every whole pan: off the pot in view, off the menu.
const float kBackgroundX = 100, kBackgroundY = 100;

const float kPi = 3.14159265f;

}  // namespace

benchKitchen::benchKitchen(bool windowOpen) {
    setenv("KITCHEN_AUDIO_OUTPUT", "null", 0);
    ofSetDataPathRoot(KITCHEN_DATA_DIR);
    if (!windowOpen) ofSetWindowSizeForTesting(1024, 768);
    ofSeedRandom(1);
    ofResetElapsedTimeCounter();
    ofSetAppPtr(&app);
    app.setup();
    // Off the stage's port while measuring: nothing but the benchmark's own frames arrive.
    app.handler.receiver.setup(0);
    ofxOscMessage stray;
    while (app.handler.receiver.getNextMessage(&stray)) {
    }
    // As the toolkit does before the first frame, then the release that leaves the title.
    app.windowResized(ofGetWidth(), ofGetHeight());
    app.mouseReleased(0, 0, 0);
}

benchKitchen::~benchKitchen() {
    // The program's way out: the sound system closes before the loops are unloaded.
    ofSoundShutdown();
    app.exit();
    ofRemoveListener(ofEvents.touchDown, &app, &testApp::touchDown);
    ofRemoveListener(ofEvents.touchUp, &app, &testApp::touchUp);
    ofSetAppPtr(nullptr);
}

void benchKitchen::press(float x, float y) { app.mousePressed(int(x), int(y), 0); }
void benchKitchen::drag(float x, float y) { app.mouseDragged(int(x), int(y), 0); }
void benchKitchen::release(float x, float y) { app.mouseReleased(int(x), int(y), 0); }

void benchKitchen::click(float x, float y) {
    press(x, y);
    release(x, y);
}

ofVec3f benchKitchen::visiblePotCentre() { return ofVec3f(float(ofGetWidth() / 2), float(ofGetHeight() / 3), 0); }

int benchKitchen::leavesOf(int category) { return category == 2 ? 5 : 4; }

void benchKitchen::panToStove(int stove) {
    const float dx = kStovePan[stove][0] - app.kitchen.bgOffset.x;
    const float dy = kStovePan[stove][1] - app.kitchen.bgOffset.y;
    // The press outside every open ring closes the menu and starts a background point.
    press(kBackgroundX, kBackgroundY);
    const float x = kBackgroundX + dx * float(ofGetWidth()), y = kBackgroundY + dy * float(ofGetHeight());
    drag(x, y);
    release(x, y);
}

void benchKitchen::panToCentre() {
    panToStove(0);
    press(kBackgroundX, kBackgroundY);
    const float x = kBackgroundX + 0.5f * float(ofGetWidth()), y = kBackgroundY + 0.5f * float(ofGetHeight());
    drag(x, y);
    release(x, y);
}

void benchKitchen::pressLeaf(int category, int leaf) {
    ofxMirelSHPMNode* root = app.kitchen.menu.root;
    const ofVec3f r = root->getOrigin();
    click(r.x, r.y - float(root->getRadius()) / 2);
    const ofVec3f c = root->children[size_t(category)]->getOrigin();
    click(c.x, c.y);
    const ofVec3f l = root->children[size_t(category)]->children[size_t(leaf)]->getOrigin();
    press(l.x, l.y);
}

bool benchKitchen::dropLeaf(int category, int leaf, float angle, float distance) {
    const int before = loopsInPots();
    pressLeaf(category, leaf);
    const ofVec3f centre = visiblePotCentre();
    const float reach = distance * float(ofGetHeight() / 3);
    const float x = centre.x + reach * std::cos(angle), y = centre.y + reach * std::sin(angle);
    drag(x, y);
    release(x, y);
    return loopsInPots() == before + 1;
}

bool benchKitchen::fillEveryPot() {
    // Drums at the top, bass to the lower right, lead to the lower left: no two overlap,
    // and none lies under a menu node.
    const float angles[3] = {-kPi / 2, kPi / 6, 5 * kPi / 6};
    bool taken = true;
    for (int stove = 0; stove < 4; ++stove) {
        panToStove(stove);
        for (int category = 0; category < kCategories; ++category)
            taken = dropLeaf(category, stove, angles[category], 0.55f) && taken;
    }
    panToStove(0);
    return dropLeaf(2, 4, -kPi / 6, 0.55f) && taken;
}

int benchKitchen::loopsPlaying() {
    int n = 0;
    for (ofxStovetop& stove : app.kitchen.stoves)
        for (const auto* loops : {&stove.pot.getDrums(), &stove.pot.getBass(), &stove.pot.getLead()})
            for (ofxCookableNode loop : *loops) n += loop.getIsPlaying();  // a copy shares the player
    return n;
}

std::vector<std::string> benchKitchen::loopFiles() const {
    std::vector<std::string> files;
    for (const ofxMirelSHPMNode* category : app.kitchen.menu.root->children)
        for (const ofxMirelSHPMNode* leaf : category->children)
            files.push_back(ofToDataPath(static_cast<const ofxMirelBeatNode*>(leaf)->fileName));
    return files;
}

double benchKitchen::decodedBytes(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    return double(info.frames) * (info.channels >= 2 ? 2 : 1) * sizeof(float);
}

int benchKitchen::loopsInPots() const {
    size_t n = 0;
    for (const ofxStovetop& stove : app.kitchen.stoves)
        n += stove.pot.getDrums().size() + stove.pot.getBass().size() + stove.pot.getLead().size();
    return int(n);
}

void benchKitchen::queueTouches(const std::vector<oscTest::Cursor>& cursors) {
    for (oscTest::Datagram& d : oscTest::trackerFrame(cursors, ++fseq))
        app.handler.receiver.decodeDatagram(d.data(), d.size());
}

void benchKitchen::update() { app.update(); }
void benchKitchen::draw() { app.draw(); }
