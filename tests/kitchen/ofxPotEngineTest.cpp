// Beat steps heard in the real engine's mix: the pot's loops play through the player and the
// engine, which the test renders offline frame by frame (the player's system init is routed to
// the engine's offline init through the linker's --wrap).
//
// In a replacement the old loop is a constant level and the new one a 1 kHz tone, so a moving
// average over one period of the tone separates them: the average is the old loop's envelope,
// the rest the new loop. For the beat-repeat the loop is a ramp, so the mix's level tells the
// place it plays.
#include <gtest/gtest.h>
#include <sndfile.h>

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
using MirelHelpers::LOOP_LEAD;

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

constexpr unsigned kBeatFrames = kRate / 2 / kFrameSamples;  // 30 frames of the program a beat
constexpr long kBeatSamples = kRate / 2;
constexpr int kLoopBeats = 32;

// A loop of 32 beats whose level rises evenly from 0 to 0.5 over its length.
std::string writeRamp(const std::string& path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return "";
    const long frames = kLoopBeats * kBeatSamples;
    std::vector<float> samples((size_t)frames);
    for (long i = 0; i < frames; ++i) samples[size_t(i)] = 0.5f * float(i) / float(frames);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// A 2-beat repeat set a third into a beat, ended two thirds into another: the loop's place at
// each beat, a few milliseconds in (past the jump's cross-fade), in beats of its sound. Every
// place lies on a whole beat: the jumps go back to where the loop was at the beat the repeat
// counts from, and the loop after the repeat goes on from a whole beat.
TEST_F(PotEngineTest, ARepeatSetMidBeatJumpsToTheLoopsPlaceAtItsBeatAndLeavesItOnTheGrid) {
    ofxCookableNode ramp(ofColor(255, 0, 0), 60, -1, writeRamp(folder + "ramp.wav"), true, LOOP_LEAD, -1);
    ramp.beats = kLoopBeats;
    ramp.volume = 1.0f;
    ramp.setLowpass(1.0f);
    ASSERT_NE(offlineSystem, nullptr);
    const unsigned setAt = 5 * kBeatFrames + kBeatFrames / 3, endedAt = 10 * kBeatFrames + 2 * kBeatFrames / 3;
    for (unsigned f = 0; f < 15 * kBeatFrames; ++f) {
        // The beat step as the pot makes it for a lone loop.
        if (f % kBeatFrames == 0) {
            if (ramp.hasReachedEnd()) ramp.play();
            ramp.incrementCurrLoopBeat();
        }
        if (f == setAt) ramp.setLoopBeats(2);
        if (f == endedAt) ramp.setLoopBeats(0);
        ramp.update(1.0f);
        std::vector<float> block(2 * kFrameSamples);
        ASSERT_EQ(engineRenderOffline(offlineSystem, block.data(), kFrameSamples), FMOD_OK);
        for (unsigned i = 0; i < kFrameSamples; ++i) left.push_back(block[2 * i]);
    }

    // The mix's level per sample of the loop, from its first beats, where it just plays on.
    const size_t a = size_t(kBeatSamples) + ms(100), b = size_t(3 * kBeatSamples) + ms(100);
    const double slope = (left[b] - left[a]) / double(b - a);
    ASSERT_GT(slope, 0.0);
    auto placeAt = [&](size_t i) { return left[i] / slope; };  // in samples of the loop
    // The loop starts at the first sample: its place a beat in is a beat.
    ASSERT_NEAR(placeAt(a), double(a), double(ms(1)));

    const double expected[] = {6, 5, 6, 5, 6, 7, 8, 9};  // at beats 6 to 13
    for (int k = 0; k < 8; ++k) {
        const size_t beat = size_t((6 + k) * kBeatSamples);
        const double place = placeAt(beat + ms(10)) - double(ms(10));
        EXPECT_NEAR(place / kBeatSamples, expected[k], 0.002)
            << "at beat " << 6 + k << " the loop plays " << (place - expected[k] * kBeatSamples) / kRate * 1000.0
            << " ms off its beat " << expected[k] << " (limit 1 ms; the repeat was set a third into beat 5)";
    }
}

}  // namespace
