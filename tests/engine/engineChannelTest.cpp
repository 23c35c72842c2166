// Channels rendered offline: their life, positions, gains and rates.
#include <cmath>

#include "offlineEngine.h"

namespace {

class EngineChannel : public OfflineEngine {};

// The expectations read tone(1000) as 1000 frames: after 999 rendered frames one frame is still
// left, so the handle must still be live.
TEST_F(EngineChannel, OneShotEndsAndItsHandleGoesInvalid) {
    FMOD_CHANNEL* channel = play(load(tone(1000)));
    render(999);
    EXPECT_TRUE(playing(channel));
    // 64 more frames carry it past its end, and the handle becomes invalid rather than just
    // reporting not playing.
    render(64);
    // The flag starts at 1, so the next check shows that the refused call still writes 0 into it.
    FMOD_BOOL flag = 1;
    EXPECT_EQ(FMOD_Channel_IsPlaying(channel, &flag), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(FMOD_Channel_SetVolume(channel, 0.5f), FMOD_ERR_INVALID_HANDLE);
    // And it is silent from its end on.
    EXPECT_EQ(peak(channelOf(render(256), 0)), 0.0);
}

// 2500 rendered frames over a 1000-frame loop wrap twice, so the expected position is 2500 - 2 ×
// 1000 = 500.
TEST_F(EngineChannel, LoopingChannelWrapsAndPlaysOn) {
    FMOD_CHANNEL* channel = play(load(tone(1000)));
    ASSERT_EQ(FMOD_Channel_SetMode(channel, FMOD_LOOP_NORMAL), FMOD_OK);
    render(2500);
    EXPECT_TRUE(playing(channel));
    EXPECT_EQ(position(channel), 500u);
}

TEST_F(EngineChannel, HandleLifeThroughStopEndAndReuse) {
    FMOD_SOUND* sound = load(tone(4800));
    FMOD_CHANNEL* first = play(sound);
    EXPECT_TRUE(playing(first));
    // A stop invalidates the handle at once, without any render, so a second stop on it is
    // refused.
    ASSERT_EQ(FMOD_Channel_Stop(first), FMOD_OK);
    EXPECT_FALSE(playing(first));
    EXPECT_EQ(FMOD_Channel_Stop(first), FMOD_ERR_INVALID_HANDLE);

    // Playing the same sound again gives a handle that differs from the stopped one, so the stale
    // handle cannot reach the new channel.
    FMOD_CHANNEL* second = play(sound);
    EXPECT_NE(second, first);
    EXPECT_TRUE(playing(second));
    EXPECT_FALSE(playing(first));
    render(4800 + 64);
    EXPECT_FALSE(playing(second));

    // Every later call on a dead handle is refused and harmless.
    float hz = 0;
    unsigned at = 0;
    // A null handle is put in the same list, so it must be refused the same way as the stopped and
    // ended handles.
    for (FMOD_CHANNEL* dead : {first, second, static_cast<FMOD_CHANNEL*>(nullptr)}) {
        EXPECT_EQ(FMOD_Channel_SetPan(dead, 0.0f), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(FMOD_Channel_SetFrequency(dead, 100.0f), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(FMOD_Channel_GetFrequency(dead, &hz), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(FMOD_Channel_SetMode(dead, FMOD_LOOP_NORMAL), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(FMOD_Channel_SetPaused(dead, 1), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(FMOD_Channel_GetPosition(dead, &at, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(FMOD_Channel_SetPosition(dead, 0, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_HANDLE);
    }
}

// The expectations imply 32 channels: the 33rd play of a one-second sound takes channels[0], and
// the other 32 keep playing.
TEST_F(EngineChannel, ThirtyThirdPlayTakesTheOldestChannel) {
    FMOD_SOUND* sound = load(tone(48000));
    std::vector<FMOD_CHANNEL*> channels;
    for (int i = 0; i < 33; ++i) channels.push_back(play(sound));
    render(256);
    EXPECT_FALSE(playing(channels[0]));
    for (int i = 1; i < 33; ++i) EXPECT_TRUE(playing(channels[size_t(i)])) << i;
}

TEST_F(EngineChannel, PositionRoundTripsBeforeAndAfterRendering) {
    FMOD_CHANNEL* channel = play(load(tone(48000)));
    // A position set before any render is read back unchanged, and 1000 rendered frames then move
    // it to 12345 + 1000 = 13345.
    EXPECT_EQ(position(channel), 0u);
    ASSERT_EQ(FMOD_Channel_SetPosition(channel, 12345, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(position(channel), 12345u);
    render(1000);
    EXPECT_EQ(position(channel), 13345u);
    // 48000 equals the sound's length, one past its last frame, so it is refused, as is any time
    // unit other than PCM. The check after these shows that the refusals leave the position where
    // it was.
    EXPECT_EQ(FMOD_Channel_SetPosition(channel, 48000, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(FMOD_Channel_SetPosition(channel, 0, 1), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(position(channel), 13345u);
}

TEST_F(EngineChannel, FrequencyStartsAtTheFileRateAndSetsTheSpeed) {
    // The last argument gives the file a rate of 22050, and the channel's frequency starts at that
    // rate.
    FMOD_CHANNEL* channel = play(load(tone(22050, 1000, 0.5, 1, 22050)));
    float hz = 0;
    ASSERT_EQ(FMOD_Channel_GetFrequency(channel, &hz), FMOD_OK);
    EXPECT_EQ(hz, 22050.0f);
    render(4800);  // 0.1 s of mix time
    // 4800 mix frames are 0.1 s at the 48000 mix rate, so a channel running at 22050 Hz moves
    // through 2205 of its frames. At 44100 Hz the next 0.1 s adds 4410.
    EXPECT_NEAR(position(channel), 2205.0, 1.0);
    ASSERT_EQ(FMOD_Channel_SetFrequency(channel, 44100.0f), FMOD_OK);
    render(4800);
    EXPECT_NEAR(position(channel), 2205.0 + 4410.0, 1.0);
}

TEST_F(EngineChannel, PausedPlayHoldsItsPlaceUntilResumed) {
    // A paused start renders silence and does not move, but it still counts as playing. After it
    // resumes it starts from frame 0, so its position after 1000 frames is 1000.
    FMOD_CHANNEL* channel = play(load(tone(48000)), true);
    EXPECT_EQ(peak(channelOf(render(1000), 0)), 0.0);
    EXPECT_TRUE(playing(channel));
    EXPECT_EQ(position(channel), 0u);
    FMOD_Channel_SetPaused(channel, 0);
    render(1000);
    EXPECT_EQ(position(channel), 1000u);
}

// One row of the gain table: volume and pan in, the source's channel count, and the gain expected
// on each side.
struct GainCase {
    float volume, pan;
    bool stereo;
    float left, right;  // expected gain on each side
};

class EngineGains : public OfflineEngine, public ::testing::WithParamInterface<GainCase> {};

// Volume as given (no clamp), pan 0 left to 1 right, balance at the centre.
TEST_P(EngineGains, AppliesVolumeAndPanAsGiven) {
    const GainCase c = GetParam();
    // With a frequency of 0 the tone is a constant 0.4, so each output sample is 0.4 times its
    // side's gain.
    FMOD_CHANNEL* channel = play(load(tone(48000, 0, 0.4, c.stereo ? 2 : 1)));
    FMOD_Channel_SetVolume(channel, c.volume);
    FMOD_Channel_SetPan(channel, c.pan);
    std::vector<float> out = render(512);
    // The output interleaves left and right, so frame 500 is at index 1000 for the left side and
    // 1001 for the right.
    EXPECT_NEAR(out[2 * 500], 0.4f * c.left, 1e-6);
    EXPECT_NEAR(out[2 * 500 + 1], 0.4f * c.right, 1e-6);
}

// Mono at the centre gives full gain on both sides, and volumes of 1.5 and -0.5 pass through
// unclamped. A stereo source is balanced: pan 0.75 leaves the right side at 1 and halves the left
// to 2 × (1 - 0.75) = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineGains,
    ::testing::Values(GainCase{1.0f, 0.5f, false, 1.0f, 1.0f}, GainCase{1.5f, 0.5f, false, 1.5f, 1.5f},
                      GainCase{-0.5f, 0.5f, false, -0.5f, -0.5f}, GainCase{1.0f, 0.0f, false, 1.0f, 0.0f},
                      GainCase{1.0f, 1.0f, true, 0.0f, 1.0f}, GainCase{1.0f, 0.75f, true, 0.5f, 1.0f},
                      GainCase{0.0f, 0.5f, true, 0.0f, 0.0f}));

TEST_F(EngineChannel, NonFiniteValuesAreRefusedAndChangeNothing) {
    FMOD_CHANNEL* channel = play(load(tone(48000, 0, 0.4)));
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(FMOD_Channel_SetVolume(channel, bad), FMOD_ERR_INVALID_FLOAT);
        EXPECT_EQ(FMOD_Channel_SetPan(channel, bad), FMOD_ERR_INVALID_FLOAT);
        EXPECT_EQ(FMOD_Channel_SetFrequency(channel, bad), FMOD_ERR_INVALID_FLOAT);
    }
    // The refused values change nothing, so volume and rate stay at their defaults: left frame 500
    // keeps 0.4, and 512 frames advance the position by 512.
    std::vector<float> out = render(512);
    EXPECT_FLOAT_EQ(out[1000], 0.4f);
    EXPECT_EQ(position(channel), 512u);
}

// Eight constant 0.9 sources add up to 7.2. The limit must keep the peak at 1 or below while
// holding the last sample above 0.9, where a wrap would bring it back down.
TEST_F(EngineChannel, LoudSumIsLimitedNotWrapped) {
    FMOD_SOUND* sound = load(tone(48000, 0, 0.9));
    for (int i = 0; i < 8; ++i) play(sound);
    std::vector<float> left = channelOf(render(4800), 0);
    EXPECT_LE(peak(left), 1.0);
    EXPECT_GT(left.back(), 0.9);  // held up at the ceiling, not folded over
}

}  // namespace
