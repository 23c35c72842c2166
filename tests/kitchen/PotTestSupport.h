#pragma once
// Shared pieces of the pot and cookable-loop tests: a 1024 by 768 window with no running
// application and a frozen clock, a drawing recorder, and loops placed in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "ofRenderer.h"
#include "ofUtils.h"
#include "ofxCookableNode.h"
#include "ofxPot.h"

namespace pottest {

using Command = ofRecordingRenderer::Command;

const int kW = 1024;
const int kH = 768;
// Stovetop 0's pot at 1024 by 768.
const ofVec3f kPotCentre(512, 256, 0);
const int kPotRadius = 256;
const int kPotColour = 0x323232;

// A loop of the given type centred at pixel (x, y), remembered there unpanned, 32 beats.
inline ofxCookableNode loopAt(MirelHelpers::MIREL_LOOPTYPE type, float x, float y, int radius = 60,
                              ofColor colour = ofColor(255, 0, 0), const std::string& file = "") {
    ofxCookableNode loop(colour, radius, -1, file, true, type, -1);
    loop.beats = 32;
    loop.setOrigin(ofVec3f(x, y, 0), true);
    loop.setOriginInit(ofVec3f(x, y, 0), true);
    loop.volume = 1.0f;
    return loop;
}

// Window, clock, style and application as a test expects them, and a recorder installed
// for the life of the fixture.
class KitchenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetWindowSizeForTesting(kW, kH);
        ofSetElapsedTimeMillisForTesting(0);
        ofSetAppPtr(nullptr);
        ofResetStyle();
        ofSetRenderer(&recorder);
    }
    void TearDown() override {
        ofSetRenderer(nullptr);
        ofSetElapsedTimeMillisForTesting(-1);
    }

    std::vector<Command> commandsOf(ofRecordingRenderer::Kind kind) const {
        std::vector<Command> out;
        for (const Command& c : recorder.commands)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    ofRecordingRenderer recorder;
};

}  // namespace pottest
