// An output that stops rendering: the main thread's calls never wait for it, and what
// they changed meanwhile is heard once it renders again.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "StallingOutput.h"
#include "engineOutput.h"
#include "toneFiles.h"

namespace {

using namespace std::chrono;

class EngineStall : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testFolder();
        auto made = std::make_unique<StallingOutput>();
        output = made.get();
        ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
        ASSERT_EQ(engineInitWithOutput(sys, 32, std::move(made)), FMOD_OK);
    }
    void TearDown() override { FMOD_System_Close(sys); }

    FMOD_SOUND* load(double hz) {
        ToneFile t = tone(48000, hz, 0.5);
        t.path = folder + std::to_string(int(hz)) + ".wav";
        writeTone(t);
        FMOD_SOUND* sound = nullptr;
        EXPECT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE | FMOD_LOOP_NORMAL, nullptr, &sound),
                  FMOD_OK);
        return sound;
    }
    FMOD_CHANNEL* play(FMOD_SOUND* sound, float volume) {
        FMOD_CHANNEL* channel = nullptr;
        EXPECT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel), FMOD_OK);
        EXPECT_EQ(FMOD_Channel_SetVolume(channel, volume), FMOD_OK);
        return channel;
    }

    // Fills the command queue with changes that cannot be merged, on a channel of its own.
    void fillQueue() {
        FMOD_CHANNEL* spare = play(load(3000), 0.0f);
        for (int calls = 0; calls < 100000; ++calls)
            if (FMOD_Channel_SetPaused(spare, 0) != FMOD_OK) return;
        ADD_FAILURE() << "the queue took 100000 changes with the output stalled";
    }
    // After the output resumes: updates until the held-back changes are out, then what it plays.
    std::vector<float> resumeAndRecord() {
        output->resume();
        for (int frame = 0; frame < 5; ++frame) {
            std::this_thread::sleep_for(milliseconds(16));
            FMOD_System_Update(sys);
        }
        return channelOf(output->record(9600), 0, 2400);
    }

    FMOD_SYSTEM* sys = nullptr;
    StallingOutput* output = nullptr;
    std::string folder;
};

// As the kitchen does with eight loops in its pots: every frame sets each loop's volume and
// pan and one loop's cutoff. Far more frames than the command queue holds pass while the
// output is stalled; a loop is stopped and another started among them.
TEST_F(EngineStall, FramesKeepTheirPaceAndTheirChangesAreHeardAfterwards) {
    FMOD_SOUND* low = load(500);
    FMOD_SOUND* mid = load(1000);
    FMOD_SOUND* high = load(2000);
    FMOD_CHANNEL* kept = play(low, 1.0f);
    FMOD_CHANNEL* stopped = play(mid, 1.0f);
    std::vector<FMOD_CHANNEL*> quiet;
    for (int i = 0; i < 6; ++i) quiet.push_back(play(low, 0.0f));
    FMOD_DSP* unit = nullptr;
    ASSERT_EQ(FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &unit), FMOD_OK);
    ASSERT_EQ(FMOD_Channel_AddDSP(kept, unit, nullptr), FMOD_OK);
    FMOD_System_Update(sys);
    std::this_thread::sleep_for(milliseconds(50));

    output->stall();
    FMOD_CHANNEL* started = nullptr;
    int failures = 0;
    auto longest = steady_clock::duration::zero();
    for (int frame = 0; frame < 1000; ++frame) {
        const auto begun = steady_clock::now();
        if (frame == 300) failures += FMOD_Channel_Stop(stopped) != FMOD_OK;
        if (frame == 600) started = play(high, 0.5f);
        std::vector<FMOD_CHANNEL*> loops = quiet;
        loops.push_back(kept);
        if (started) loops.push_back(started);
        for (FMOD_CHANNEL* loop : loops) {
            const float volume = loop == kept ? 0.2f + 0.3f * float(frame % 2) : loop == started ? 0.5f : 0.0f;
            failures += FMOD_Channel_SetVolume(loop, volume) != FMOD_OK;
            failures += FMOD_Channel_SetPan(loop, 0.5f) != FMOD_OK;
        }
        failures += FMOD_DSP_SetParameter(unit, FMOD_DSP_LOWPASS_CUTOFF, frame % 2 ? 20000.0f : 19000.0f) != FMOD_OK;
        failures += FMOD_System_Update(sys) != FMOD_OK;
        longest = std::max(longest, steady_clock::now() - begun);
    }
    output->resume();

    EXPECT_EQ(failures, 0);
    // A frame that waited for the output would take half a second; a busy machine may hold
    // one up for a few tens of ms.
    EXPECT_LT(duration_cast<milliseconds>(longest).count(), 100) << "the longest frame in ms";
    ASSERT_NE(started, nullptr);
    // The frames go on; what was held back goes out with them.
    for (int frame = 0; frame < 3; ++frame) {
        std::this_thread::sleep_for(milliseconds(16));
        EXPECT_EQ(FMOD_System_Update(sys), FMOD_OK);
    }
    const std::vector<float> heard = channelOf(output->record(9600), 0, 2400);
    // The last volumes set (0.5 for both), the stopped loop gone.
    EXPECT_NEAR(amplitudeAt(heard, 500, 48000), 0.25, 0.02);
    EXPECT_NEAR(amplitudeAt(heard, 2000, 48000), 0.25, 0.02);
    EXPECT_LT(amplitudeAt(heard, 1000, 48000), 0.01);
}

// Changes that cannot be merged (pauses here) fill the queue: the call that finds it full
// says so at once, and the queue takes changes again once the output renders.
TEST_F(EngineStall, AFullQueueIsAnErrorAtOnce) {
    FMOD_CHANNEL* channel = play(load(1000), 1.0f);
    FMOD_System_Update(sys);
    output->stall();
    FMOD_RESULT result = FMOD_OK;
    int calls = 0;
    auto longest = steady_clock::duration::zero();
    while (result == FMOD_OK && calls < 100000) {
        const auto begun = steady_clock::now();
        result = FMOD_Channel_SetPaused(channel, calls % 2);
        longest = std::max(longest, steady_clock::now() - begun);
        ++calls;
    }
    EXPECT_EQ(result, FMOD_ERR_OUTPUT);
    EXPECT_LT(duration_cast<milliseconds>(longest).count(), 100) << "the longest call in ms";
    output->resume();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(FMOD_Channel_SetPaused(channel, 0), FMOD_OK);
}

// A stop that finds the queue full says so, and the channel stays in hand: it can be
// stopped once the output renders again.
TEST_F(EngineStall, AStopThatCannotBeQueuedIsAnError) {
    FMOD_CHANNEL* channel = play(load(1000), 1.0f);
    FMOD_System_Update(sys);
    output->stall();
    fillQueue();
    EXPECT_EQ(FMOD_Channel_Stop(channel), FMOD_ERR_OUTPUT);
    FMOD_BOOL playing = 0;
    EXPECT_EQ(FMOD_Channel_IsPlaying(channel, &playing), FMOD_OK);
    EXPECT_TRUE(playing);
    output->resume();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(FMOD_Channel_Stop(channel), FMOD_OK);
    EXPECT_LT(amplitudeAt(resumeAndRecord(), 1000, 48000), 0.01) << "the 1 kHz loop after its stop";
}

// A sound released while the queue is full: its channel's handle is stale at once (a jump
// on it is refused, not read from the freed sound), and the loop stops once the output
// renders again.
TEST_F(EngineStall, ASoundReleasedOnAFullQueueStopsItsChannelsLater) {
    FMOD_SOUND* sound = load(1000);
    FMOD_CHANNEL* channel = play(sound, 1.0f);
    FMOD_System_Update(sys);
    output->stall();
    fillQueue();
    EXPECT_EQ(FMOD_Sound_Release(sound), FMOD_OK);
    EXPECT_EQ(FMOD_Channel_SetPosition(channel, 100, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_HANDLE);
    FMOD_BOOL playing = 1;
    EXPECT_EQ(FMOD_Channel_IsPlaying(channel, &playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);
    EXPECT_LT(amplitudeAt(resumeAndRecord(), 1000, 48000), 0.01)
        << "the released sound's loop after the output resumed";
}

// A cutoff set while the queue is past half full is held back, not lost: once the output
// renders again the filter has the last one set.
TEST_F(EngineStall, ACutoffHeldBackIsSentOnceTheQueueDrains) {
    FMOD_CHANNEL* channel = play(load(1000), 1.0f);
    FMOD_DSP* unit = nullptr;
    ASSERT_EQ(FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &unit), FMOD_OK);
    ASSERT_EQ(FMOD_Channel_AddDSP(channel, unit, nullptr), FMOD_OK);
    FMOD_System_Update(sys);
    output->stall();
    fillQueue();
    ASSERT_EQ(FMOD_DSP_SetParameter(unit, FMOD_DSP_LOWPASS_CUTOFF, 100.0f), FMOD_OK);
    EXPECT_LT(amplitudeAt(resumeAndRecord(), 1000, 48000), 0.05) << "a 1 kHz tone of 0.5 under a 100 Hz cutoff";
}

}  // namespace
