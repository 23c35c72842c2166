#include "ofxCookableNode.h"

#include <cmath>
#include <utility>

#include "ofGraphics.h"
#include "ofLog.h"

namespace {
const float kLowpassScale = 0.33f;        // the player's amount runs 0 .. 0.33 over the pot's height
const float kStarRadiusFactor = 0.6f;     // the star's outer radius, a fraction of the node's
const float kStarAngleStep = 0.3926991f;  // pi / 8: sixteen vertices over one turn
const int kStarVertices = 16;
}  // namespace

ofxCookableNode::ofxCookableNode(ofColor colour, int radius, int, std::string file, bool,
                                 MirelHelpers::MIREL_LOOPTYPE type, int beats_)
    : ofxMirelSHPMNode(colour, type), ofSoundPlayer(), fileName(std::move(file)), beats(beats_) {
    // The corners follow the new radius at the next setOrigin, which the builder calls next.
    setRadius(radius);
    // Each play stops the loop's earlier channel first.
    setMultiPlay(false);
    if (!fileName.empty()) {
        loadSound(fileName, false);
    }
}

void ofxCookableNode::exit() { unloadSound(); }

void ofxCookableNode::play() {
    if (!fileName.empty()) {
        ofSoundPlayer::play();
    }
}

void ofxCookableNode::setLowpass(float value) {
    lowpass = value;
    ofSoundPlayer::setLowpass(value * kLowpassScale);
}

void ofxCookableNode::update(float gain) {
    ofSoundUpdate();
    setVolume(gain * volume);
}

void ofxCookableNode::setLoopBeats(unsigned n) {
    if (n == loopBeats) {
        return;
    }
    loopBeats = n;
    loopStartBeat = currLoopBeat;
    // The place at the beat the repeat counts from, not at this moment in the beat: a repeat
    // that jumped back to the place of the move would play off the beat by the move's phase.
    loopStartPosition = beatPosition;
}

void ofxCookableNode::incrementCurrLoopBeat() {
    // A loop whose length is not yet known counts nothing (and never divides by zero).
    if (beats <= 0) {
        return;
    }
    const uint32_t length = (uint32_t)beats;
    beatPosition = placeAtThisBeat();
    currLoopBeat = (currLoopBeat + 1) % length;
    ofLog(OF_LOG_NOTICE, "Loop beat is %u", (unsigned)currLoopBeat);

    if (loopBeats == 0) {
        return;
    }
    // A repeat that reaches past the loop's last beat wraps with the count.
    const uint32_t jumpBeat = (loopBeats + loopStartBeat) % length;
    if (jumpBeat != currLoopBeat) {
        return;
    }
    setPosition(loopStartPosition);
    beatPosition = loopStartPosition;
    currLoopBeat = loopStartBeat;
    ofLog(OF_LOG_NOTICE, "Looping back over %u at this beat #%u", (unsigned)loopBeats, (unsigned)currLoopBeat);
}

float ofxCookableNode::placeAtThisBeat() {
    // The loop started on a beat and is `beats` long, so at every beat it stands at a whole
    // beat of its sound. What the player reports is the sound heard about now, which lies a
    // frame's lateness and the output's latency (tens of milliseconds) off the beat's moment:
    // far less than the half beat that would take it to another beat.
    const float inBeats = std::round(getPosition() * (float)beats);
    return inBeats >= (float)beats ? 0.0f : inBeats / (float)beats;
}

bool ofxCookableNode::hasReachedEnd() {
    if (!getIsPlaying()) {
        return true;
    }
    // A loop file is exactly `beats` long, so its end and the beat step that follows it fall
    // on the same moment, each a frame's or an audio block's jitter off: asked only whether
    // it still sounds, a loop is found playing its last milliseconds about every other time
    // and starts again a whole beat late. Half a beat is far from either.
    return beats > 0 && 1.0f - getPosition() < 0.5f / (float)beats;
}

void ofxCookableNode::drag(ofVec3f offset) { setOrigin(getOriginInit() + offset, true); }

void ofxCookableNode::drawLowpass() {
    const float outer = (float)getRadius() * kStarRadiusFactor;
    const float inner = (1.0f - lowpass) * outer;
    const ofVec3f centre = getOrigin();

    ofSetColor(color, 255);
    ofSetLineWidth(4);
    ofFill();
    ofBeginShape();
    float angle = 0.0f;
    for (int i = 0; i < kStarVertices; ++i) {
        const float r = (i % 2 == 0) ? inner : outer;
        ofVertex(std::cos(angle) * r + centre.x, std::sin(angle) * r + centre.y);
        angle += kStarAngleStep;
    }
    ofEndShape(false);
}
