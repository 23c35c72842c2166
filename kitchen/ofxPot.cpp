#include "ofxPot.h"

#include <algorithm>
#include <cmath>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"
#include "testApp.h"

namespace {
const int kDefaultBpm = 120;
const float kVolumeAtCentre = 1.5f;
const float kRepeatZone = 0.5f;  // the inner half of the pot: cross, beat-repeat
}  // namespace

ofxPot::ofxPot() : ofxPot(0, 1, ofVec3f(0, 0, 0), kDefaultBpm) {}

ofxPot::ofxPot(int color_, int radius_, ofVec3f origin_, int bpm)
    : color(color_), origin(origin_), originInit(origin_), radius(radius_), msPerBeat(60000 / bpm) {}

ofVec3f ofxPot::getOrigin() const { return origin; }

int ofxPot::getRadius() const { return radius; }

void ofxPot::setOriginInit(ofVec3f p) { originInit = p; }

bool ofxPot::isPointInside(ofVec3f p) const {
    const ofVec3f at = ofPixelPoint(p.x, p.y);
    return ofDist(at.x, at.y, origin.x, origin.y) <= (float)radius;
}

float ofxPot::placeLoop(ofxCookableNode& loop, ofVec3f p) const {
    const ofVec3f at = ofPixelPoint(p.x, p.y);
    const float reach = ofDist(origin.x, origin.y, at.x, at.y) / (float)radius;
    loop.volume = (1.0f - reach) * kVolumeAtCentre;
    loop.setLowpass(((float)radius + origin.y - at.y) / (float)(2 * radius));
    return reach;
}

void ofxPot::addCookElement(ofxCookableNode loop) {
    switch (loop.loopType) {
        case MirelHelpers::LOOP_DRUMS: drums.push_back(loop); break;
        case MirelHelpers::LOOP_BASS: bass.push_back(loop); break;
        case MirelHelpers::LOOP_LEAD: lead.push_back(loop); break;
        default: break;
    }
}

void ofxPot::update(int beat) {
    if (beat != lastBeat) {
        lastBeat = beat;
        stepLoops(drums);
        stepLoops(bass);
        stepLoops(lead);
    }
    // Loops still waiting for their first beat get their gain too.
    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (ofxCookableNode& loop : *loops) {
            loop.update(volume);
        }
    }
}

void ofxPot::stepLoops(LoopList& loops) {
    if (loops.empty()) {
        return;
    }
    if (loops.size() == 1) {
        // A lone loop that has reached its end starts again from its beginning.
        ofxCookableNode& loop = loops.front();
        if (loop.hasReachedEnd()) {
            loop.play();
        }
        loop.incrementCurrLoopBeat();
        return;
    }
    // One replacement per type and beat: a third loop waits for the next step.
    loops.front().stop();
    removeLoop(loops, loops.begin());
    loops.front().play();
}

ofxPot::LoopList::iterator ofxPot::removeLoop(LoopList& loops, LoopList::iterator loop) {
    ofxCookableNode* gone = &*loop;
    std::vector<ofxCookableNode*>& held = grabbed.loops;
    held.erase(std::remove(held.begin(), held.end(), gone), held.end());
    return loops.erase(loop);
}

void ofxPot::draw() {
    ofFill();
    const int r = (color >> 16) & 0xff;
    const int g = (color >> 8) & 0xff;
    const int b = color & 0xff;

    // The disc pulses once per beat, from opaque down to half alpha: (128/255)^(phase/beat).
    const float k = std::log(0.5019608f) / std::log(2.7182817f);
    const float decay = (float)(-msPerBeat) / k;
    const unsigned long phase = ofGetElapsedTimeMillis() % (unsigned long)msPerBeat;
    const float pulse = std::exp(-(float)phase / decay);
    ofSetColor(r, g, b, (int)(pulse * 255.0f));
    ofCircle(origin.x, origin.y, (float)radius);

    // The beat dot goes clockwise around the rim once every 16 beats, beat 0 at the top.
    const float turn = (float)(lastBeat % 16) * 0.0625f;
    const float angle = (float)((float)(turn * 6.283185307179586) + 1.5707963267948966);
    const float rim = (float)radius;
    const ofVec3f dot(origin.x - rim * std::cos(angle), origin.y - rim * std::sin(angle), 0);
    ofSetColor(r, g, b, 255);
    ofCircle(dot, (float)(radius * 0.05));

    if (centreOccupied) {
        const int half = radius / 2;
        ofSetColor(185);
        ofSetLineWidth(2);
        ofLine(ofVec3f(origin.x - half, origin.y, origin.z), ofVec3f(origin.x + half, origin.y, origin.z));
        ofLine(ofVec3f(origin.x, origin.y - half, origin.z), ofVec3f(origin.x, origin.y + half, origin.z));
    }

    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (ofxCookableNode& loop : *loops) {
            loop.draw();
        }
    }

    // A ring through each held loop inside the rim, as wide and opaque as the loop is loud,
    // and the loop's low-pass star.
    for (ofxCookableNode* loop : grabbed.loops) {
        const float v = loop->volume;
        ofNoFill();
        const ofVec3f c = loop->getOrigin();
        if (!isPointInside(ofNormalisedPoint(c.x, c.y))) {
            continue;
        }
        ofSetLineWidth(10 * v);
        ofSetColor(loop->color, (int)(255 * v));
        ofCircle(origin, ofDist(origin.x, origin.y, c.x, c.y));
        loop->drawLowpass();
    }
}

void ofxPot::exit() {
    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (ofxCookableNode& loop : *loops) {
            loop.exit();
        }
    }
}

void ofxPot::drag(ofVec3f offset) {
    origin = originInit + offset;
    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (ofxCookableNode& loop : *loops) {
            loop.drag(offset);
        }
    }
}

ofxCookableNode* ofxPot::findLoopAt(ofVec3f p) {
    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (ofxCookableNode& loop : *loops) {
            if (loop.isPointInside(p)) {
                return &loop;
            }
        }
    }
    return nullptr;
}

bool ofxPot::mouseTouchDown(float x, float y, bool isMouse, int, int) {
    const ofVec3f p = ofNormalisedPoint(x, y, isMouse);
    const bool inside = isPointInside(p);
    // One loop per press, drums before bass before lead, the oldest first; a loop may be
    // held by several presses.
    if (ofxCookableNode* loop = findLoopAt(p)) {
        grabbed.loops.push_back(loop);
        return true;
    }
    return inside;
}

bool ofxPot::mouseTouchMoved(float x, float y, bool isMouse, int, int) {
    const ofVec3f p = ofNormalisedPoint(x, y, isMouse);

    // From the positions before this move: the cross trails a moving loop by one event.
    centreOccupied = false;
    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (const ofxCookableNode& loop : *loops) {
            const ofVec3f c = loop.getOrigin();
            if (ofDist(origin.x, origin.y, c.x, c.y) / (float)radius < kRepeatZone) {
                centreOccupied = true;
            }
        }
    }

    // A held loop follows only while the point lies on it.
    for (ofxCookableNode* loop : grabbed.loops) {
        if (loop->isPointInside(p)) {
            moveHeldLoop(*loop, p);
        }
    }
    return false;
}

void ofxPot::moveHeldLoop(ofxCookableNode& loop, ofVec3f p) {
    const ofVec3f pan = kitchenPan();
    // Remembered in the unpanned kitchen, so later pans add to it without accumulating.
    loop.setOriginInit(ofVec3f(p.x - pan.x, p.y - pan.y, 0 - pan.z), false);
    loop.setOrigin(ofVec3f(p.x, p.y, 0), false);

    unsigned repeat = 0;
    if (placeLoop(loop, p) < kRepeatZone) {
        const ofVec3f centre = ofNormalisedPoint(origin.x, origin.y);
        repeat = beatRepeatForQuadrant(p.x - centre.x, p.y - centre.y);
    }
    loop.setLoopBeats(repeat);
}

unsigned ofxPot::beatRepeatForQuadrant(float dx, float dy) {
    // Clockwise from the upper right: 1, 2, 4, 8 beats (y grows downwards); the axes give 0.
    if (dx > 0) {
        return dy > 0 ? 2 : dy < 0 ? 1 : 0;
    }
    if (dx < 0) {
        return dy > 0 ? 4 : dy < 0 ? 8 : 0;
    }
    return 0;
}

void ofxPot::mouseTouchUp(float x, float y, bool isMouse, int, int) {
    const ofVec3f p = ofNormalisedPoint(x, y, isMouse);

    // One release ends every hold on the loops under it.
    std::vector<ofxCookableNode*>& held = grabbed.loops;
    held.erase(
        std::remove_if(held.begin(), held.end(), [&p](const ofxCookableNode* loop) { return loop->isPointInside(p); }),
        held.end());

    // Outside the rim the loops under the point leave the pot at once, without a wait for
    // the beat.
    if (isPointInside(p)) {
        return;
    }
    for (LoopList* loops : {&drums, &bass, &lead}) {
        for (auto loop = loops->begin(); loop != loops->end();) {
            loop = loop->isPointInside(p) ? removeLoop(*loops, loop) : std::next(loop);
        }
    }
}

void ofxPot::mouseDragged(int x, int y, int button) { mouseTouchMoved((float)x, (float)y, true, button, 0); }

void ofxPot::mousePressed(int x, int y, int button) { mouseTouchDown((float)x, (float)y, true, button, 0); }

void ofxPot::mouseReleased(int x, int y, int button) { mouseTouchUp((float)x, (float)y, true, button, 0); }

// The pot's one reach up to the running application: the kitchen's pan. Without a running
// application (tests, tools) the kitchen is taken as unpanned.
ofVec3f ofxPot::kitchenPan() {
    ofBaseApp* app = ofGetAppPtr();
    if (app == nullptr) {
        return ofVec3f(0, 0, 0);
    }
    return static_cast<testApp*>(app)->kitchen.bgOffset;
}
