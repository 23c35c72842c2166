// The player against the recording stand-in: which library calls it makes, in which
// order, with which values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "fmodRecorder.h"
#include "ofFmodSoundPlayer.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

// The full path that loadSound builds from the data root set in SetUp plus "sound/loop.aif"; it is
// the name the recorder logs for CreateSound.
const char* kLoop = "/kitchen/data/sound/loop.aif";

// The ten calls of a play with default settings on a freshly loaded player: volume 1, pan 0.5,
// frequency 44100 (the scripted channel frequency times speed 1), mode 1 where looping gives 2,
// then a new unit with its cutoff parameter, and a final System_Update. Channel and unit names
// vary because each play numbers new handles.
Calls firstPlay(const std::string& channel, const std::string& dsp, const std::string& cutoff = "0") {
    return {"FMOD_System_PlaySound(sys, -1, sound1, 0) -> " + channel,
            "FMOD_Channel_GetFrequency(" + channel + ")",
            "FMOD_Channel_SetVolume(" + channel + ", 1)",
            "FMOD_Channel_SetPan(" + channel + ", 0.5)",
            "FMOD_Channel_SetFrequency(" + channel + ", 44100)",
            "FMOD_Channel_SetMode(" + channel + ", 1)",
            "FMOD_System_CreateDSPByType(sys, 3) -> " + dsp,
            "FMOD_DSP_SetParameter(" + dsp + ", 0, " + cutoff + ")",
            "FMOD_Channel_AddDSP(" + channel + ", " + dsp + ", none)",
            "FMOD_System_Update(sys)"};
}

// SetUp points relative names at /kitchen/data/ and clears the recorder. TearDown closes the sound
// system before clearing, so a system opened in one test is never reused by the next.
class PlayerCalls : public ::testing::Test {
protected:
    void SetUp() override {
        ofSetDataPathRoot("/kitchen/data/");
        resetFmodRecorder();
    }
    void TearDown() override {
        ofSoundShutdown();
        resetFmodRecorder();
    }
    // A player with "sound/loop.aif" loaded (800 samples), its calls forgotten.
    void load(ofFmodSoundPlayer& player) {
        player.loadSound("sound/loop.aif");
        // Drops the system creation and load calls so that each test compares only the calls it
        // makes itself.
        takeFmodCalls();
    }
};

// Without a load no call reaches the library, not even System_Create, and the getters return their
// defaults.
TEST_F(PlayerCalls, NewPlayerIsSilentAndCallsNothing) {
    ofFmodSoundPlayer player;
    EXPECT_FALSE(player.getIsPlaying());
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_EQ(player.getSpeed(), 1.0f);
    EXPECT_EQ(player.getPan(), 0.5f);
    player.play();
    player.stop();
    ofSoundUpdate();
    ofSoundShutdown();
    EXPECT_THAT(fmodCalls(), IsEmpty());
}

// Only the first load creates and initialises the system. The second only creates a sound,
// numbered sound2; asking for streaming turns 0x40 into 0xC0 and sets the player's streaming flag.
TEST_F(PlayerCalls, FirstLoadOpensTheSystemWith32ChannelsAndLaterLoadsReuseIt) {
    ofFmodSoundPlayer first, second;
    first.loadSound("sound/loop.aif");
    EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_System_Create", "FMOD_System_Init(sys, 32, 0, none)",
                                             std::string("FMOD_System_CreateSound(sys, ") + kLoop + ", 0x40, none)",
                                             "FMOD_Sound_GetLength(sound1, 2)"));
    EXPECT_TRUE(bFmodInitialized_);
    EXPECT_EQ(first.length, 800u);
    second.loadSound("/elsewhere/beat.aif", true);
    EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_System_CreateSound(sys, /elsewhere/beat.aif, 0xC0, none)",
                                             "FMOD_Sound_GetLength(sound2, 2)"));
    EXPECT_TRUE(second.streaming);
}

TEST_F(PlayerCalls, MissingFileLogsOneLineAndLeavesThePlayerSilent) {
    // The recorder then writes no sound handle, and the player must log the full path and stay
    // unloaded.
    fmodScript().createSoundResult = FMOD_ERR_FILE_NOTFOUND;
    ofFmodSoundPlayer player;
    ::testing::internal::CaptureStderr();
    player.loadSound("sound/missing.aif");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "OF: ERROR: ofFmodSoundPlayer: Could not load sound file /kitchen/data/sound/missing.aif\n");
    EXPECT_FALSE(player.loadedOk);
    EXPECT_EQ(player.length, 0u);
    // Drops the failed load's calls so that the check below covers only play and setVolume.
    takeFmodCalls();
    player.play();
    player.setVolume(0.3f);
    EXPECT_FALSE(player.getIsPlaying());
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_THAT(fmodCalls(), IsEmpty());
    // A setter with nothing to play still keeps its value for later.
    EXPECT_EQ(player.volume, 0.3f);
}

// The playing channel is stopped and the old sound released before the new one is created, and a
// new load turns multi-play back off.
TEST_F(PlayerCalls, SecondLoadReleasesTheFirstSoundBeforeCreatingAndTurnsMultiPlayOff) {
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    player.setMultiPlay(true);
    takeFmodCalls();
    player.loadSound("sound/loop.aif");
    EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_Channel_Stop(channel1)", "FMOD_Sound_Release(sound1)",
                                             std::string("FMOD_System_CreateSound(sys, ") + kLoop + ", 0x40, none)",
                                             "FMOD_Sound_GetLength(sound2, 2)"));
    EXPECT_FALSE(player.multiPlay);
}

// Two unloads and then the destructor produce only one Release.
TEST_F(PlayerCalls, SoundIsReleasedOnceHoweverOftenItIsUnloaded) {
    {
        ofFmodSoundPlayer player;
        load(player);
        player.unloadSound();
        player.unloadSound();
    }
    EXPECT_THAT(fmodCalls(), ElementsAre("FMOD_Sound_Release(sound1)"));
}

TEST_F(PlayerCalls, FirstPlayStartsThenSetsEverythingThenUpdates) {
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    EXPECT_THAT(takeFmodCalls(), ::testing::ElementsAreArray(firstPlay("channel1", "dsp1")));
}

// Settings made before any play produce no calls and are applied by the next play: speed 2 gives
// 44100 * 2 = 88200, looping gives mode 2, and amount 0.5 gives cutoff 0.5 * 44100 = 22050.
TEST_F(PlayerCalls, StoredSettingsReachTheNextPlay) {
    ofFmodSoundPlayer player;
    load(player);
    player.setVolume(0.3f);
    player.setPan(0.0f);
    player.setSpeed(2.0f);
    player.setLoop(true);
    player.setPaused(true);  // not playing: not stored
    player.setLowpass(0.5f);
    EXPECT_THAT(takeFmodCalls(), IsEmpty());
    player.play();
    EXPECT_THAT(
        takeFmodCalls(),
        ElementsAre("FMOD_System_PlaySound(sys, -1, sound1, 0) -> channel1", "FMOD_Channel_GetFrequency(channel1)",
                    "FMOD_Channel_SetVolume(channel1, 0.3)", "FMOD_Channel_SetPan(channel1, 0)",
                    "FMOD_Channel_SetFrequency(channel1, 88200)", "FMOD_Channel_SetMode(channel1, 2)",
                    "FMOD_System_CreateDSPByType(sys, 3) -> dsp1", "FMOD_DSP_SetParameter(dsp1, 0, 22050)",
                    "FMOD_Channel_AddDSP(channel1, dsp1, none)", "FMOD_System_Update(sys)"));
}

// With the channel reporting 48000, the base follows it: speed 1 sets 48000, and amount 0.25 gives
// a cutoff of 0.25 * 48000 = 12000. Index 4 is SetFrequency and index 7 is SetParameter in the
// firstPlay order.
TEST_F(PlayerCalls, InternalFrequencyComesFromEachNewChannel) {
    fmodScript().channelFrequency = 48000.0f;
    ofFmodSoundPlayer player;
    load(player);
    player.setLowpass(0.25f);
    player.play();
    EXPECT_EQ(player.internalFreq, 48000.0f);
    const Calls calls = takeFmodCalls();
    EXPECT_EQ(calls[4], "FMOD_Channel_SetFrequency(channel1, 48000)");
    EXPECT_EQ(calls[7], "FMOD_DSP_SetParameter(dsp1, 0, 12000)");
}

// Without multi-play, a new play first stops the old channel and removes its unit, then repeats
// the whole first-play sequence on channel2 and dsp2.
TEST_F(PlayerCalls, ReplayStopsTheChannelAndRemovesItsUnit) {
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    takeFmodCalls();
    player.play();
    Calls expected = {"FMOD_Channel_Stop(channel1)", "FMOD_DSP_Remove(dsp1)"};
    for (const std::string& call : firstPlay("channel2", "dsp2")) expected.push_back(call);
    EXPECT_EQ(takeFmodCalls(), expected);
}

// Only the start of the replay is compared: with looping on, channel1 gets two Stop calls before
// its unit is removed.
TEST_F(PlayerCalls, LoopingReplayStopsTheChannelTwice) {
    ofFmodSoundPlayer player;
    load(player);
    player.loop = true;
    player.play();
    takeFmodCalls();
    player.play();
    Calls calls = takeFmodCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_THAT(Calls(calls.begin(), calls.begin() + 4),
                ElementsAre("FMOD_Channel_Stop(channel1)", "FMOD_Channel_Stop(channel1)", "FMOD_DSP_Remove(dsp1)",
                            "FMOD_System_PlaySound(sys, -1, sound1, 0) -> channel2"));
}

// With multi-play there is no Stop or Remove before the second play, and stop() then reaches only
// the newest channel.
TEST_F(PlayerCalls, MultiPlayLeavesTheEarlierChannelPlaying) {
    ofFmodSoundPlayer player;
    load(player);
    player.setMultiPlay(true);
    player.play();
    takeFmodCalls();
    player.play();
    EXPECT_EQ(takeFmodCalls(), firstPlay("channel2", "dsp2"));
    player.stop();
    EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_Channel_Stop(channel2)"));
}

// An amount of 0 set before the play ends in a unit with cutoff 0, with no SetBypass call; the
// same 0 set during a play bypasses the unit, as the table below shows.
TEST_F(PlayerCalls, ZeroAmountBeforeThePlayGivesAFilteringUnitNotABypass) {
    ofFmodSoundPlayer player;
    load(player);
    player.setLowpass(0.0f);
    player.play();
    EXPECT_EQ(takeFmodCalls(), firstPlay("channel1", "dsp1", "0"));
}

// The amount passed to setLowpass, the bypass state the recorder reports, and the calls expected
// after it.
struct LowpassCase {
    float amount;
    FMOD_BOOL reportedBypass;
    Calls calls;
};

class PlayerLowpass : public PlayerCalls, public ::testing::WithParamInterface<LowpassCase> {};

// Amounts strictly between 0 and 1 set the cutoff to amount * 44100 and ask for the bypass state,
// clearing it only when the reported value is exactly 1. Any other amount, NaN included, only sets
// bypass on. The amount is stored in every case, and NaN is compared with isnan because it never
// equals itself.
TEST_P(PlayerLowpass, AmountInsideZeroToOneFiltersAndAnyOtherBypasses) {
    const LowpassCase c = GetParam();
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    takeFmodCalls();
    fmodScript().bypass = c.reportedBypass;
    player.setLowpass(c.amount);
    EXPECT_EQ(takeFmodCalls(), c.calls);
    EXPECT_TRUE(player.lowpass == c.amount || (std::isnan(c.amount) && std::isnan(player.lowpass)));
}

const Calls kBypass = {"FMOD_DSP_SetBypass(dsp1, 1)"};

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerLowpass,
    ::testing::Values(LowpassCase{0.0f, 0, kBypass}, LowpassCase{1.0f, 0, kBypass}, LowpassCase{-0.2f, 0, kBypass},
                      LowpassCase{1.5f, 0, kBypass}, LowpassCase{NAN, 0, kBypass},
                      LowpassCase{0.999f,
                                  1,
                                  {"FMOD_DSP_SetParameter(dsp1, 0, 44055.9)", "FMOD_DSP_GetBypass(dsp1)",
                                   "FMOD_DSP_SetBypass(dsp1, 0)"}},
                      LowpassCase{0.25f, 0, {"FMOD_DSP_SetParameter(dsp1, 0, 11025)", "FMOD_DSP_GetBypass(dsp1)"}},
                      // Only exactly 1 counts as bypassed.
                      LowpassCase{0.25f, 2, {"FMOD_DSP_SetParameter(dsp1, 0, 11025)", "FMOD_DSP_GetBypass(dsp1)"}}));

// name labels each case through PrintTo and the suite's name generator; set applies one setter to
// a playing player.
struct SetterCase {
    const char* name;
    std::function<void(ofFmodSoundPlayer&)> set;
    Calls whilePlaying;  // after the IsPlaying question
};

void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class PlayerSetters : public PlayerCalls, public ::testing::WithParamInterface<SetterCase> {};

// Each setter first asks whether the channel is playing. While it plays, the setter's own call
// follows; once the recorder reports 0, the question is the only call.
TEST_P(PlayerSetters, ApplyOnlyWhilePlaying) {
    const SetterCase c = GetParam();
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    takeFmodCalls();

    c.set(player);
    Calls expected = {"FMOD_Channel_IsPlaying(channel1)"};
    expected.insert(expected.end(), c.whilePlaying.begin(), c.whilePlaying.end());
    EXPECT_EQ(takeFmodCalls(), expected);

    fmodScript().isPlaying = 0;
    c.set(player);
    EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_Channel_IsPlaying(channel1)"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerSetters,
    ::testing::Values(
        SetterCase{
            "volume", [](ofFmodSoundPlayer& p) { p.setVolume(0.7f); }, {"FMOD_Channel_SetVolume(channel1, 0.7)"}},
        SetterCase{"pan", [](ofFmodSoundPlayer& p) { p.setPan(0.2f); }, {"FMOD_Channel_SetPan(channel1, 0.2)"}},
        SetterCase{
            "speed", [](ofFmodSoundPlayer& p) { p.setSpeed(2.0f); }, {"FMOD_Channel_SetFrequency(channel1, 88200)"}},
        SetterCase{"loop", [](ofFmodSoundPlayer& p) { p.setLoop(true); }, {"FMOD_Channel_SetMode(channel1, 2)"}},
        SetterCase{"paused", [](ofFmodSoundPlayer& p) { p.setPaused(true); }, {"FMOD_Channel_SetPaused(channel1, 1)"}},
        SetterCase{"position",
                   [](ofFmodSoundPlayer& p) { p.setPosition(0.5f); },
                   {"FMOD_Channel_SetPosition(channel1, 400, 2)"}}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// While not playing, volume and speed are still stored for the next play, but paused is stored
// only when the channel answers that it is playing.
TEST_F(PlayerCalls, StoredValuesFollowTheirRules) {
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    fmodScript().isPlaying = 0;
    player.setVolume(0.3f);
    player.setSpeed(1.5f);
    player.setPaused(true);
    EXPECT_EQ(player.volume, 0.3f);
    EXPECT_EQ(player.getSpeed(), 1.5f);
    EXPECT_FALSE(player.paused);  // stored only while playing
    fmodScript().isPlaying = 1;
    player.setPaused(true);
    EXPECT_TRUE(player.paused);
}

// 200 of 800 samples reads as 0.25. A length of 0 gives 0 without dividing, and an IsPlaying call
// that fills nothing makes the player report not playing and position 0.
TEST_F(PlayerCalls, PositionIsAFractionOfTheLength) {
    ofFmodSoundPlayer player;
    load(player);
    player.play();
    fmodScript().position = 200;
    EXPECT_EQ(player.getPosition(), 0.25f);
    player.length = 0;
    EXPECT_EQ(player.getPosition(), 0.0f);
    fmodScript().fillIsPlaying = false;  // a call that fills nothing reads as not playing
    EXPECT_FALSE(player.getIsPlaying());
    EXPECT_EQ(player.getPosition(), 0.0f);
}

// a, b and c are copies of one front end and act on one player: b's play is stopped through a, c
// reads the same pan, and leaving the scope stops the channel and releases the sound only once.
TEST_F(PlayerCalls, CopiesOfAFrontEndShareOneBackEnd) {
    {
        ofSoundPlayer a;
        a.loadSound("sound/loop.aif");
        ofSoundPlayer b = a;
        ofSoundPlayer c;
        c = b;
        takeFmodCalls();
        b.play();
        takeFmodCalls();
        a.stop();
        EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_Channel_Stop(channel1)"));
        EXPECT_EQ(c.getPan(), 0.5f);
    }
    EXPECT_THAT(takeFmodCalls(), ElementsAre("FMOD_Channel_Stop(channel1)", "FMOD_Sound_Release(sound1)"));
}

// Before any load, update and shutdown do nothing. After it, each update calls System_Update, and
// only the first shutdown closes the system and clears bFmodInitialized_; the calls after that
// reach the library no more.
TEST_F(PlayerCalls, UpdateAndShutdownOnlyWhileTheSystemIsOpen) {
    ofSoundUpdate();
    ofSoundShutdown();
    EXPECT_THAT(takeFmodCalls(), IsEmpty());
    ofFmodSoundPlayer player;
    load(player);
    ofSoundUpdate();
    ofSoundUpdate();
    ofSoundShutdown();
    ofSoundShutdown();
    ofSoundUpdate();
    EXPECT_THAT(takeFmodCalls(),
                ElementsAre("FMOD_System_Update(sys)", "FMOD_System_Update(sys)", "FMOD_System_Close(sys)"));
    EXPECT_FALSE(bFmodInitialized_);
}

// Once the system is closed, unloading and the destructor make no library call, yet the player
// still counts as unloaded.
TEST_F(PlayerCalls, UnloadAfterShutdownCallsNothing) {
    {
        ofFmodSoundPlayer player;
        load(player);
        player.play();
        ofSoundShutdown();
        takeFmodCalls();
        player.unloadSound();
        EXPECT_FALSE(player.loadedOk);
    }
    EXPECT_THAT(fmodCalls(), IsEmpty());
}

// The recorder is reset so that only calls from the new load remain, and the load starts by
// creating a fresh system.
TEST_F(PlayerCalls, LoadAfterShutdownOpensANewSystem) {
    ofFmodSoundPlayer player;
    load(player);
    ofSoundShutdown();
    resetFmodRecorder();
    player.loadSound("sound/loop.aif");
    EXPECT_EQ(fmodCalls().front(), "FMOD_System_Create");
}

}  // namespace
