// A replacement at a beat step, heard in the real engine's mix: the pot's loops play
// through the player and the engine, which the test renders offline frame by frame (the
// player's system init is routed to the engine's offline init through the linker's --wrap).
//
// The old loop is a constant level and the new one a 1 kHz tone, so a moving average over
// one period of the tone separates them: the average is the old loop's envelope, the rest
// the new loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engineOffline.h"
#include "fmod.h"
#include "ofAppRunner.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "ofxCookableNode.h"
#include "ofxPot.h"
#include "toneFiles.h"

namespace {

constexpr int kRate = 48000;
constexpr unsigned kFrameSamples = kRate / 60;  // one frame of the program at 60 fps
constexpr unsigned kToneHz = 1000;
constexpr unsigned kTonePeriod = kRate / kToneHz;  // 48 samples
FMOD_SYSTEM* offlineSystem = nullptr;

}  // namespace

extern "C" {
FMOD_RESULT __wrap_FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS, void*) {
    offlineSystem = system;
    return engineInitOffline(system, maxchannels, kRate);
}
}

namespace {

using MirelHelpers::LOOP_DRUMS;

class PotEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetWindowSizeForTesting(1024, 768);
        ofSetAppPtr(nullptr);
        folder = testFolder();
    }
    void TearDown() override {
        ofSoundShutdown();
        offlineSystem = nullptr;
    }

    ofxCookableNode loop(const std::string& name, double hz) {
        ToneFile t = tone(2 * kRate, hz, 0.3);
        t.path = folder + name;
        ofxCookableNode l(ofColor(255, 0, 0), 60, -1, writeTone(t), true, LOOP_DRUMS, -1);
        l.beats = 32;
        l.setOrigin(ofVec3f(512, 256, 0), true);
        l.setOriginInit(ofVec3f(512, 256, 0), true);
        l.volume = 1.0f;
        l.setLowpass(1.0f);  // as at the top of the rim: 0.33 of the rate, far above the tone
        return l;
    }

    // One frame of the program: the pot's update with the frame's beat index, then the
    // frame's worth of the mix (left channel).
    void frame(int beat) {
        pot.update(beat);
        std::vector<float> block(2 * kFrameSamples);
        ASSERT_EQ(engineRenderOffline(offlineSystem, block.data(), kFrameSamples), FMOD_OK);
        for (unsigned i = 0; i < kFrameSamples; ++i) left.push_back(block[2 * i]);
    }

    // The moving average over one period of the tone, centred on sample i.
    double envelope(size_t i) const {
        double sum = 0;
        for (size_t k = i - kTonePeriod / 2; k < i + kTonePeriod / 2; ++k) sum += left[k];
        return sum / kTonePeriod;
    }
    // The mix without the old loop's envelope, from..to.
    std::vector<float> toneOnly(size_t from, size_t to) const {
        std::vector<float> out;
        for (size_t i = from; i < to; ++i) out.push_back(float(left[i] - envelope(i)));
        return out;
    }
    std::vector<float> slice(size_t from, size_t to) const {
        return std::vector<float>(left.begin() + long(from), left.begin() + long(to));
    }
    static size_t ms(double t) { return size_t(t * kRate / 1000); }

    std::string folder;
    ofxPot pot{0x323232, 256, ofVec3f(512, 256, 0), 120};
    std::vector<float> left;
};

TEST_F(PotEngineTest, ReplacementFadesTheOldLoopOutAndStartsTheNewOneWithoutAClick) {
    pot.addCookElement(loop("old.wav", 0));  // a constant level
    ASSERT_NE(offlineSystem, nullptr);
    for (int f = 0; f < 5; ++f) frame(0);
    for (int f = 0; f < 30; ++f) frame(1);  // the first step starts the old loop
    pot.addCookElement(loop("new.wav", kToneHz));
    for (int f = 0; f < 10; ++f) frame(1);
    const size_t change = left.size();  // the frame whose update replaces it
    for (int f = 0; f < 30; ++f) frame(2);
    ASSERT_EQ(pot.getDrums().size(), 1u);

    // Before: the old loop alone, steady.
    const double before = envelope(change - ms(20));
    ASSERT_GT(before, 0.1);
    EXPECT_LT(peak(toneOnly(change - ms(100), change - ms(2))), 0.01 * before);

    // The old loop fades: part-way down a millisecond in, gone by 50 ms.
    EXPECT_GT(envelope(change + ms(1)), 0.1 * before);
    EXPECT_LT(std::fabs(envelope(change + ms(50))), 0.01 * before);

    // The new one sounds, at the level the old one had.
    const double tone = amplitudeAt(slice(change + ms(50), change + ms(150)), kToneHz, kRate);
    EXPECT_NEAR(tone, before, 0.05 * before);

    // No click: around the change no step between samples is much larger than the new
    // tone's own (a cut of the old loop would step by its whole level, several times that).
    const double toneStep = largestStep(slice(change + ms(50), change + ms(150)));
    const double around = largestStep(slice(change - ms(5), change + ms(50)));
    EXPECT_LE(around, 1.5 * toneStep);
}

}  // namespace
