#include "metaphorKitchen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "MirelHelpers.h"
#include "ofAppRunner.h"
#include "ofColor.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "ofxCookableNode.h"
#include "kitchenMenuLeaves.h"
#include "ofxMirelBeatNode.h"

using namespace MirelHelpers;

namespace {

const int menuRingWidth = 150;
const int loopLengthInBeats = 32;
const int screenshotKey = 's';
const int screenshotWidth = 400;
const int screenshotHeight = 300;

// Root first; its children are drums, bass and lead, each with its leaves in the order
// the menu fans them out.
std::vector<std::unique_ptr<ofxMirelSHPMNode>> buildMenuTree() {
    std::vector<std::unique_ptr<ofxMirelSHPMNode>> tree;
    tree.push_back(std::make_unique<ofxMirelSHPMNode>(kitchenMenuRootColor, LOOP_ROOT));
    ofxMirelSHPMNode* root = tree.front().get();
    for (MIREL_LOOPTYPE type : {LOOP_DRUMS, LOOP_BASS, LOOP_LEAD}) {
        tree.push_back(std::make_unique<ofxMirelSHPMNode>(kitchenMenuCategoryColor, type));
        ofxMirelSHPMNode* category = tree.back().get();
        for (const kitchenMenuLeaf& leaf : kitchenMenuLeaves) {
            if (leaf.type != type) continue;
            tree.push_back(std::make_unique<ofxMirelBeatNode>(leaf.color, leaf.file, -1, type, loopLengthInBeats));
            // Decoded while the title shows, so that no drop waits for its file.
            ofSoundPreload(leaf.file);
            category->addChild(tree.back().get());
        }
        root->addChild(category);
    }
    return tree;
}

float clampUnit(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

std::string twoDigits(int value) { return (value <= 9 ? "0" : "") + ofToString(value); }

}  // namespace

void metaphorKitchen::setup() {
    ofBackground(0, 0, 0, 255);
    bgOffset.x = 0;
    bgOffset.y = 0;
    tempo = 120;

    const int W = ofGetWidth();
    const int H = ofGetHeight();
    const float right = (float)(W / 2);
    const float left = (float)(-(W / 2));
    const float bottom = (float)(H / 3);
    const float top = (float)((-2 * H) / 3);
    stoves[0] = ofxStovetop(stoveInformation::STOVE_BOTTOM_RIGHT, ofVec3f(right, bottom, 0), tempo);
    stoves[1] = ofxStovetop(stoveInformation::STOVE_BOTTOM_LEFT, ofVec3f(left, bottom, 0), tempo);
    stoves[2] = ofxStovetop(stoveInformation::STOVE_TOP_LEFT, ofVec3f(left, top, 0), tempo);
    stoves[3] = ofxStovetop(stoveInformation::STOVE_TOP_RIGHT, ofVec3f(right, top, 0), tempo);

    // The menu takes the new root before the previous tree goes, so it never refers to a
    // released node.
    std::vector<std::unique_ptr<ofxMirelSHPMNode>> tree = buildMenuTree();
    menu.setup(tree.front().get(), ofVec3f((float)(ofGetWidth() / 2), (float)ofGetHeight(), 0), menuRingWidth);
    menuTree = std::move(tree);

    startMillis = ofGetElapsedTimeMillis();
}

void metaphorKitchen::update() {
    // Whole milliseconds throughout: a float count loses its millisecond steps after 4.7 hours
    // of uptime, and an installation runs for weeks.
    const long long msPerBeat = 60000 / tempo;
    const long long t = (long long)ofGetElapsedTimeMillis() - (long long)startMillis;
    const long long q = t >= 0 ? t / msPerBeat : -((-t + msPerBeat - 1) / msPerBeat);
    const int beat = (int)(q % 16);
    // What the pots start, stop or move at this step stands for the beat's own moment, not
    // for this frame's: however late the frame, the engine lands it on the beat.
    // A reading before the start (the counter reset after setup) stands for the counter's origin.
    const long long beatAt = (long long)startMillis + q * msPerBeat;
    ofSoundSetMoment(ofGetSteadyTimeAt((unsigned long)std::max(beatAt, 0LL)));
    for (ofxStovetop& stove : stoves) stove.update(beat);
    ofSoundSetMoment(0);
}

void metaphorKitchen::draw() {
    for (ofxStovetop& stove : stoves) stove.draw();
    menu.draw();
    // The menu leaves filling on: the points are filled discs in front of it.
    for (const draggedBGPoint& point : bgPoints) {
        ofSetHexColor(point.color);
        const ofVec3f at = ofPixelPoint(point.position.x, point.position.y);
        ofCircle(at.x, at.y, point.radius);
    }
}

void metaphorKitchen::exit() {
    for (ofxStovetop& stove : stoves) stove.exit();
}

void metaphorKitchen::windowResized(int w, int h) {
    menu.windowResized(w, h);
    for (ofxStovetop& stove : stoves) stove.windowResized(w, h);
}

void metaphorKitchen::keyPressed(int key) {
    if (key != screenshotKey) return;

    ofImage screen;
    screen.allocate(ofGetWidth(), ofGetHeight(), OF_IMAGE_COLOR);
    screen.grabScreen(0, 0, ofGetWidth(), ofGetHeight());
    screen.resize(screenshotWidth, screenshotHeight);

    // Each part is a separate reading of the clock: read again when the second turned
    // over meanwhile, so that a name never mixes two moments (23:59:59 and the next day).
    int year, month, day, hours, minutes, seconds;
    do {
        seconds = ofGetSeconds();
        year = ofGetYear();
        month = ofGetMonth();
        day = ofGetDay();
        hours = ofGetHours();
        minutes = ofGetMinutes();
    } while (ofGetSeconds() != seconds);
    screen.saveImage(screenshotFileName(year, month, day, hours, minutes, seconds), OF_IMAGE_QUALITY_BEST);
}

std::string metaphorKitchen::screenshotFileName(int year, int month, int day, int hours, int minutes, int seconds) {
    return "screenshot_" + ofToString(year) + twoDigits(month) + twoDigits(day) + "_" + twoDigits(hours) + "h" +
           twoDigits(minutes) + "m" + twoDigits(seconds) + "s" + ".png";
}

void metaphorKitchen::mousePressed(int x, int y, int button) { mouseTouchDown((float)x, (float)y, true, button, 0); }

void metaphorKitchen::mouseDragged(int x, int y, int button) { mouseTouchMoved((float)x, (float)y, true, button, 0); }

void metaphorKitchen::mouseReleased(int x, int y, int button) { mouseTouchUp((float)x, (float)y, true, button, 0); }

void metaphorKitchen::mouseTouchDown(float x, float y, bool isMouse, int button, int id) {
    // Everyone sees the press, whoever takes it.
    bool consumed = menu.mouseTouchDown(x, y, isMouse, button, id);
    for (ofxStovetop& stove : stoves) consumed = stove.mouseTouchDown(x, y, isMouse, button, id) || consumed;
    if (consumed) return;

    const ofVec3f n = ofNormalisedPoint(x, y, isMouse);
    bgPoints.emplace_back(n.x, n.y);
}

void metaphorKitchen::mouseTouchMoved(float x, float y, bool isMouse, int button, int id) {
    bool consumed = menu.mouseTouchMoved(x, y, isMouse, button, id);
    for (ofxStovetop& stove : stoves) consumed = stove.mouseTouchMoved(x, y, isMouse, button, id) || consumed;

    const ofVec3f n = ofNormalisedPoint(x, y, isMouse);
    if (!consumed) {
        for (draggedBGPoint& point : bgPoints) {
            // Written so that a distance that is not a number is out of reach too.
            if (!(ofDist(n.x, n.y, point.position.x, point.position.y) <= point.radius)) continue;
            point.lastPosition = ofVec3f(point.position.x, point.position.y, 0);
            point.position.x = n.x;
            point.position.y = n.y;
        }
    }
    // A single background point pans, also when someone else took the move; two or more
    // are a gesture the kitchen does not pan on.
    if (bgPoints.size() == 1) panBy(bgPoints.front());
}

void metaphorKitchen::panBy(const draggedBGPoint& point) {
    const float dx = point.position.x - point.lastPosition.x;
    const float dy = point.position.y - point.lastPosition.y;
    // A touch with coordinates that are not numbers would leave the pan so for good.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    bgOffset.x = clampUnit(bgOffset.x + dx);
    bgOffset.y = clampUnit(bgOffset.y + dy);
    // Back at (0, 0) the stovetops stay where the last pan left them.
    if (bgOffset.x == 0 && bgOffset.y == 0) return;

    const ofVec3f offset = ofPixelPoint(bgOffset.x, bgOffset.y);
    for (ofxStovetop& stove : stoves) {
        stove.drag(offset);
        stove.pot.volume = stove.getCrossfadeVolume(bgOffset);
    }
}

void metaphorKitchen::mouseTouchUp(float x, float y, bool isMouse, int button, int id) {
    for (ofxStovetop& stove : stoves) stove.mouseTouchUp(x, y, isMouse, button, id);

    const ofVec3f n = ofNormalisedPoint(x, y, isMouse);

    // Every copy under the release leaves the menu: into each pot that holds the point,
    // or nowhere.
    std::vector<ofxMirelBeatNode*>& dragged = menu.getDraggedNodes();
    for (size_t i = 0; i < dragged.size();) {
        if (!dragged[i]->isPointInside(n)) {
            ++i;
            continue;
        }
        // Taken out of the menu's list, the copy is ours to destroy once the loops are built.
        std::unique_ptr<ofxMirelBeatNode> copy(dragged[i]);
        dragged.erase(dragged.begin() + (std::ptrdiff_t)i);
        for (ofxStovetop& stove : stoves) {
            if (stove.isPointInPot(x, y, isMouse)) dropInto(stove, *copy, n);
        }
    }

    // A release of any pointer ends every point, wherever the points and the release lie
    // (a reach test would keep those at coordinates that are not finite for good).
    bgPoints.clear();
}

void metaphorKitchen::dropInto(ofxStovetop& stove, const ofxMirelBeatNode& copy, ofVec3f p) {
    ofxCookableNode loop(copy.color, copy.getRadius(), -1, copy.fileName, true, copy.loopType, -1);
    const ofVec3f o = copy.getOrigin();
    loop.setOrigin(o, true);
    // Later pans add their offset to the position in the unpanned kitchen.
    const ofVec3f pan = ofPixelPoint(bgOffset.x, bgOffset.y);
    loop.setOriginInit(ofVec3f(o.x - pan.x, o.y - pan.y, o.z), true);
    loop.beats = copy.beats;
    stove.pot.placeLoop(loop, p);
    stove.addCookElement(std::move(loop));
}
