// The cookable loop: construction, the beat counter and the beat-repeat, drag and the
// low-pass star; then its player against the recording stand-in of the sound library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "PotSoundCalls.h"
#include "PotTestSupport.h"

using namespace pottest;
using MirelHelpers::LOOP_BASS;
using MirelHelpers::LOOP_DRUMS;
using MirelHelpers::LOOP_LEAD;

namespace {

const double kPi = 3.14159265358979323846;

class CookableNodeTest : public KitchenFixture {};

// Counts n beats.
void countBeats(ofxCookableNode& loop, int n) {
    for (int i = 0; i < n; ++i) loop.incrementCurrLoopBeat();
}

TEST_F(CookableNodeTest, ConstructionTakesTheRadiusAtTheNextPlacement) {
    ofxCookableNode loop(ofColor(0, 255, 0), 60, -1, "", true, LOOP_DRUMS, -1);
    EXPECT_EQ(loop.loopType, LOOP_DRUMS);
    EXPECT_EQ(loop.color, ofColor(0, 255, 0));
    EXPECT_EQ(loop.getRadius(), 60);
    EXPECT_EQ(loop.beats, -1);
    EXPECT_EQ(loop.fileName, "");
    EXPECT_EQ(loop.lowpass, 0.0f);
    EXPECT_EQ(loop.loopBeats, 0u);
    EXPECT_EQ(loop.currLoopBeat, 0u);
    EXPECT_EQ(loop.loopStartBeat, 0u);
    EXPECT_EQ(loop.loopStartPosition, 0.0f);
    ASSERT_EQ(loop.vertices.size(), 4u);
    EXPECT_NEAR(loop.vertices[3].x, 20, 1e-4);  // still the node's own radius
    loop.setOrigin(ofVec3f(100, 100, 0), true);
    EXPECT_NEAR(loop.vertices[3].x, 60, 1e-4);
}

TEST_F(CookableNodeTest, CountsModuloItsLength) {
    ofxCookableNode loop = loopAt(LOOP_BASS, 0, 0);
    countBeats(loop, 31);
    EXPECT_EQ(loop.currLoopBeat, 31u);
    countBeats(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 0u);
    countBeats(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 1u);
}

TEST_F(CookableNodeTest, NoLengthNoCount) {
    for (int beats : {0, -1}) {
        ofxCookableNode loop = loopAt(LOOP_BASS, 0, 0);
        loop.beats = beats;
        loop.setLoopBeats(1);
        countBeats(loop, 3);
        EXPECT_EQ(loop.currLoopBeat, 0u) << beats;
    }
}

// The counter after each counted beat, from a repeat set at some count.
struct RepeatCase {
    const char* what;
    unsigned startCount;  // counted up to here before the repeat is set
    unsigned repeat;
    std::vector<unsigned> after;  // currLoopBeat after each further beat
};

TEST_F(CookableNodeTest, BeatRepeatJumpsBackEveryNCountedBeats) {
    const RepeatCase cases[] = {
        {"4 from 5", 5, 4, {6, 7, 8, 5, 6, 7, 8, 5}},
        {"1 from 3", 3, 1, {3, 3, 3}},
        {"4 from 30 wraps", 30, 4, {31, 0, 1, 30, 31, 0, 1, 30}},
        {"8 from 24 jumps at 0", 24, 8, {25, 26, 27, 28, 29, 30, 31, 24}},
    };
    for (const RepeatCase& c : cases) {
        ofxCookableNode loop = loopAt(LOOP_DRUMS, 0, 0);
        countBeats(loop, (int)c.startCount);
        loop.setLoopBeats(c.repeat);
        EXPECT_EQ(loop.loopStartBeat, c.startCount) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i) {
            loop.incrementCurrLoopBeat();
            EXPECT_EQ(loop.currLoopBeat, c.after[i]) << c.what << ", beat " << i;
        }
    }
}

TEST_F(CookableNodeTest, SettingTheSameRepeatAgainTakesNothingNew) {
    ofxCookableNode loop = loopAt(LOOP_DRUMS, 0, 0);
    countBeats(loop, 5);
    loop.setLoopBeats(4);
    countBeats(loop, 2);
    loop.setLoopBeats(4);  // at 7: still from 5
    EXPECT_EQ(loop.loopStartBeat, 5u);
    countBeats(loop, 2);
    EXPECT_EQ(loop.currLoopBeat, 5u);
}

TEST_F(CookableNodeTest, ANewLengthRestartsTheRepeatFromThatCount) {
    ofxCookableNode loop = loopAt(LOOP_DRUMS, 0, 0);
    countBeats(loop, 1);
    loop.setLoopBeats(4);
    countBeats(loop, 3);  // 2, 3, 4
    loop.setLoopBeats(2);
    EXPECT_EQ(loop.loopStartBeat, 4u);
    countBeats(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 5u);  // the old repeat would have jumped here
    countBeats(loop, 1);
    EXPECT_EQ(loop.currLoopBeat, 4u);
    loop.setLoopBeats(0);
    countBeats(loop, 4);
    EXPECT_EQ(loop.currLoopBeat, 8u);
}

TEST_F(CookableNodeTest, DragPlacesTheLoopAtItsRememberedCentrePlusTheOffset) {
    ofxCookableNode loop = loopAt(LOOP_LEAD, 50, 60);
    loop.setOriginInit(ofVec3f(300, 200, 0), true);
    loop.drag(ofVec3f(100, 0, 0));
    EXPECT_EQ(loop.getOrigin(), ofVec3f(400, 200, 0));
    loop.drag(ofVec3f(-20, 5, 0));
    EXPECT_EQ(loop.getOrigin(), ofVec3f(280, 205, 0));
    EXPECT_NEAR(loop.vertices[5].x, 60, 1e-4);  // corners rebuilt at the radius
}

// The star's vertex i lies at angle i * pi / 8, the even ones at the inner radius.
TEST_F(CookableNodeTest, LowpassStarVertices) {
    struct Case {
        float lowpass;
        float inner;
    };
    const Case cases[] = {{0.5f, 18}, {0.0f, 36}, {1.0f, 0}, {1.5f, -18}};
    for (const Case& c : cases) {
        recorder.commands.clear();
        ofxCookableNode loop = loopAt(LOOP_DRUMS, 300, 200, 60, ofColor(171, 0, 171));
        loop.lowpass = c.lowpass;
        loop.drawLowpass();
        ASSERT_EQ(recorder.commands.size(), 1u);
        const Command& star = recorder.commands[0];
        EXPECT_EQ(star.kind, ofRecordingRenderer::SHAPE);
        EXPECT_FALSE(star.close);
        EXPECT_TRUE(star.style.fill);
        EXPECT_EQ(star.style.lineWidth, 4);
        EXPECT_EQ(star.style.color, ofColor(171, 0, 171, 255));
        ASSERT_EQ(star.points.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            const float r = i % 2 == 0 ? c.inner : 36.0f;
            const double a = i * kPi / 8;
            EXPECT_NEAR(star.points[i].x, 300 + r * std::cos(a), 1e-3) << c.lowpass << " vertex " << i;
            EXPECT_NEAR(star.points[i].y, 200 + r * std::sin(a), 1e-3) << c.lowpass << " vertex " << i;
        }
    }
}

TEST_F(CookableNodeTest, LoopDrawsAsTheMenuNodeOfItsType) {
    ofxCookableNode loop = loopAt(LOOP_BASS, 300, 200, 40, ofColor(0, 0, 255));
    loop.draw();
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0].points.size(), 5u);
    EXPECT_EQ(recorder.commands[0].style.color, ofColor(0, 0, 255, 75));
}

// ---- the player ----

class CookableSoundTest : public SoundCallsFixture {
protected:
    static ofxCookableNode loaded() { return loopAt(LOOP_DRUMS, 300, 200, 60, ofColor(255, 0, 0), "sound/loop.aif"); }
    static std::string hz(float amount) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", amount * 44100.0f);
        return text;
    }
};

TEST_F(CookableSoundTest, LoadsItsFileAsASampleWithMultiPlayOff) {
    ofxCookableNode loop = loaded();
    EXPECT_EQ(takeFmodCalls(), (Calls{"FMOD_System_Create", "FMOD_System_Init(sys, 32, 0, none)",
                                      "FMOD_System_CreateSound(sys, /kitchen/data/sound/loop.aif, 0x40, none)",
                                      "FMOD_Sound_GetLength(sound1, 2)"}));
    loop.play();
    EXPECT_EQ(countOf(take({"FMOD_System_PlaySound"}), "FMOD_System_PlaySound"), 1);
    loop.play();  // the earlier channel stops first
    EXPECT_EQ(take({"FMOD_Channel_Stop", "FMOD_System_PlaySound"}),
              (Calls{"FMOD_Channel_Stop(channel1)", "FMOD_System_PlaySound(sys, -1, sound1, 0) -> channel2"}));
}

TEST_F(CookableSoundTest, WithoutAFileNothingReachesTheLibrary) {
    ofxCookableNode loop = loopAt(LOOP_LEAD, 300, 200);
    loop.play();
    loop.update(1.0f);
    loop.setLowpass(0.5f);
    loop.setLoopBeats(2);
    loop.incrementCurrLoopBeat();
    loop.exit();
    EXPECT_TRUE(fmodCalls().empty());
    EXPECT_FALSE(loop.getIsPlaying());
}

TEST_F(CookableSoundTest, AFileThatFailsToLoadLeavesASilentLoop) {
    fmodScript().createSoundResult = FMOD_ERR_FILE_NOTFOUND;
    ofxCookableNode loop = loaded();
    takeFmodCalls();
    loop.play();
    EXPECT_FALSE(loop.getIsPlaying());
    EXPECT_EQ(loop.getPosition(), 0.0f);
    EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_System_PlaySound"), 0);
}

// play and setLowpass are the loop's own also when called through the player interface.
TEST_F(CookableSoundTest, PlayerInterfaceReachesTheLoopsOwnPlayAndLowpass) {
    ofxCookableNode loop = loaded();
    ofBaseSoundPlayer& player = loop;
    player.play();
    player.setLowpass(0.5f);
    EXPECT_EQ(loop.lowpass, 0.5f);
    EXPECT_EQ(take({"FMOD_System_PlaySound", "FMOD_DSP_SetParameter"}),
              (Calls{"FMOD_System_PlaySound(sys, -1, sound1, 0) -> channel1", "FMOD_DSP_SetParameter(dsp1, 0, 0)",
                     "FMOD_DSP_SetParameter(dsp1, 0, " + hz(0.5f * 0.33f) + ")"}));
    loop.fileName = "";
    static_cast<ofSoundPlayer&>(loop).play();  // the loop's play: no name, no start
    EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_System_PlaySound"), 0);
}

TEST_F(CookableSoundTest, LowpassGivesThePlayerAThirdOfTheHeight) {
    struct Case {
        float value;
        Calls calls;
    };
    const Case cases[] = {
        {1.0f, {"FMOD_DSP_SetParameter(dsp1, 0, " + hz(0.33f) + ")", "FMOD_DSP_GetBypass(dsp1)"}},
        {0.5f, {"FMOD_DSP_SetParameter(dsp1, 0, " + hz(0.165f) + ")", "FMOD_DSP_GetBypass(dsp1)"}},
        {-0.2f, {"FMOD_DSP_SetBypass(dsp1, 1)"}},
        {0.0f, {"FMOD_DSP_SetBypass(dsp1, 1)"}},
    };
    for (const Case& c : cases) {
        freshRecording();
        ofxCookableNode loop = loaded();
        loop.play();
        takeFmodCalls();
        loop.setLowpass(c.value);
        EXPECT_EQ(loop.lowpass, c.value);
        EXPECT_EQ(takeFmodCalls(), c.calls) << c.value;
    }
}

TEST_F(CookableSoundTest, UpdateRunsTheSystemAndSetsGainTimesVolume) {
    struct Case {
        float gain, volume;
        const char* applied;
    };
    const Case cases[] = {{0.5f, 1.5f, "0.75"}, {1.0f, 1.5f, "1.5"}, {0.0f, 1.2f, "0"}, {1.0f, -0.5f, "-0.5"}};
    for (const Case& c : cases) {
        freshRecording();
        ofxCookableNode loop = loaded();
        loop.volume = c.volume;
        loop.play();
        takeFmodCalls();
        loop.update(c.gain);
        EXPECT_EQ(takeFmodCalls(), (Calls{"FMOD_System_Update(sys)", "FMOD_Channel_IsPlaying(channel1)",
                                          std::string("FMOD_Channel_SetVolume(channel1, ") + c.applied + ")"}))
            << c.gain << " x " << c.volume;
    }
}

// A repeat goes back to the loop's place at the beat it counts from, whenever in that beat it
// is set. The player reports the sound heard about now, a little before or after the beat's own
// moment (the output's latency, a late frame): the loop stands at a whole beat of its sound at
// every beat. The stand-in's sound is 800 samples, 25 a beat.
TEST_F(CookableSoundTest, RepeatJumpsBackToItsPlaceAtTheBeatItCountsFrom) {
    const struct {
        const char* what;
        unsigned atTheStep;
    } cases[] = {{"reported on the beat", 200}, {"heard a little before it", 189}, {"a late frame", 211}};
    for (const auto& c : cases) {
        freshRecording();
        ofxCookableNode loop = loaded();
        loop.play();
        countBeats(loop, 4);
        fmodScript().position = c.atTheStep;  // the step that counts 5, at 8 beats of the sound
        countBeats(loop, 1);
        fmodScript().position = 220;  // the move, most of the way through that beat
        loop.setLoopBeats(4);
        EXPECT_EQ(loop.loopStartBeat, 5u) << c.what;
        EXPECT_EQ(loop.loopStartPosition, 0.25f) << c.what;
        fmodScript().position = 300;
        takeFmodCalls();
        countBeats(loop, 3);
        EXPECT_TRUE(take({"FMOD_Channel_SetPosition"}).empty()) << c.what;
        countBeats(loop, 1);
        EXPECT_EQ(take({"FMOD_Channel_SetPosition"}), (Calls{"FMOD_Channel_SetPosition(channel1, 200, 2)"}))
            << c.what;
        EXPECT_EQ(loop.currLoopBeat, 5u) << c.what;
    }
}

// At the beat of a jump the player still reports the place before it; a repeat set in the beat
// after the jump counts from where the jump went.
TEST_F(CookableSoundTest, ARepeatSetAfterAJumpCountsFromWhereItWent) {
    ofxCookableNode loop = loaded();
    loop.play();
    fmodScript().position = 200;
    countBeats(loop, 1);
    loop.setLoopBeats(1);
    fmodScript().position = 225;  // the beat that jumps, a beat on
    countBeats(loop, 1);
    fmodScript().position = 235;
    loop.setLoopBeats(2);
    EXPECT_EQ(loop.loopStartPosition, 0.25f);
    fmodScript().position = 225;
    countBeats(loop, 1);
    takeFmodCalls();
    fmodScript().position = 250;
    countBeats(loop, 1);
    EXPECT_EQ(take({"FMOD_Channel_SetPosition"}), (Calls{"FMOD_Channel_SetPosition(channel1, 200, 2)"}));
}

// A loop at the end of its sound, not yet started again, stands at its beginning.
TEST_F(CookableSoundTest, AtTheEndOfItsSoundTheLoopsPlaceIsItsBeginning) {
    ofxCookableNode loop = loaded();
    loop.play();
    fmodScript().position = 795;
    countBeats(loop, 1);
    loop.setLoopBeats(2);
    EXPECT_EQ(loop.loopStartPosition, 0.0f);
}

TEST_F(CookableSoundTest, CopiesShareOneSoundReleasedOnce) {
    {
        ofxCookableNode first = loaded();
        ofxCookableNode second = first;
        {
            ofxCookableNode third(second);
            third.play();
        }  // a copy going leaves the others playing
        EXPECT_TRUE(first.getIsPlaying());
        second.stop();
        EXPECT_EQ(take({"FMOD_Channel_Stop", "FMOD_Sound_Release"}), (Calls{"FMOD_Channel_Stop(channel1)"}));
        first.exit();  // through one copy: every copy silent
        EXPECT_FALSE(second.getIsPlaying());
        second.exit();
        EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_Sound_Release"), 1);
    }
    EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_Sound_Release"), 0);  // the last copy releases nothing more
}

TEST_F(CookableSoundTest, LastCopyOfALoopNeverUnloadedReleasesItsSound) {
    {
        ofxCookableNode first = loaded();
        ofxCookableNode second = first;
        first = loaded();  // sound2 replaces sound1 in first; second still holds sound1
        EXPECT_EQ(countOf(takeFmodCalls(), "FMOD_Sound_Release"), 0);
    }
    const Calls released = take({"FMOD_Sound_Release"});
    EXPECT_EQ(released.size(), 2u);
}

}  // namespace
