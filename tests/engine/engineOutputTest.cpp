// The real-time outputs: the silent clock-paced one, the WAV file, the device fallback.
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "offlineEngine.h"

namespace {

using namespace std::chrono;

// Fixture that picks the output through the KITCHEN_AUDIO_OUTPUT environment variable; TearDown
// unsets it so a value set by one test does not carry into the next test in the same process.
class EngineOutput : public ::testing::Test {
protected:
    void SetUp() override { folder = testFolder(); }
    void TearDown() override { unsetenv("KITCHEN_AUDIO_OUTPUT"); }

    // The variable is set or cleared before FMOD_System_Init, so Init sees the chosen output;
    // passing nullptr leaves it unset so the default device is tried.
    FMOD_SYSTEM* open(const char* output) {
        if (output)
            setenv("KITCHEN_AUDIO_OUTPUT", output, 1);
        else
            unsetenv("KITCHEN_AUDIO_OUTPUT");
        FMOD_SYSTEM* sys = nullptr;
        FMOD_System_Create(&sys);
        EXPECT_EQ(FMOD_System_Init(sys, 32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        return sys;
    }
    // Writes the tone to folder/tone.wav, replacing any earlier file of that name, and plays it on
    // a free channel; loop mode goes on after the play starts, and one update follows, as a frame
    // would do.
    FMOD_CHANNEL* play(FMOD_SYSTEM* sys, ToneFile t, bool loop) {
        t.path = folder + "tone.wav";
        writeTone(t);
        FMOD_SOUND* sound = nullptr;
        EXPECT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE, nullptr, &sound), FMOD_OK);
        FMOD_CHANNEL* channel = nullptr;
        FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel);
        if (loop) FMOD_Channel_SetMode(channel, FMOD_LOOP_NORMAL);
        FMOD_System_Update(sys);
        return channel;
    }

    std::string folder;
};

TEST_F(EngineOutput, SilentOutputAdvancesChannelsInRealTime) {
    FMOD_SYSTEM* sys = open("null");
    const auto start = steady_clock::now();
    FMOD_CHANNEL* channel = play(sys, tone(4800 * 2), false);  // 0.2 s at 48 kHz
    FMOD_BOOL flag = 1;
    // Polls every 5 ms with a 5 s cap, so a channel that never ends fails the test instead of
    // hanging it.
    while (flag && steady_clock::now() - start < seconds(5)) {
        std::this_thread::sleep_for(milliseconds(5));
        FMOD_Channel_IsPlaying(channel, &flag);
    }
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(flag, 0);
    // 180 ms leaves 20 ms of slack under the 0.2 s length; an output running faster than real time
    // would end well before that.
    EXPECT_GE(took, milliseconds(180));
    FMOD_System_Close(sys);
}

TEST_F(EngineOutput, WavOutputHoldsTheMixAndIsCompleteAfterClose) {
    const std::string path = folder + "mix.wav";
    FMOD_SYSTEM* sys = open(("wav:" + path).c_str());
    // One second of 1 kHz at 0.5, looped so the mix holds a steady tone for the whole 600 ms run.
    play(sys, tone(48000, 1000, 0.5), true);
    std::this_thread::sleep_for(milliseconds(600));
    FMOD_System_Close(sys);

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    // Bounds on the written length: at least 0.4 s (19200 frames) of the roughly 0.6 s run, at
    // most 3 s (144000 frames).
    EXPECT_GE(info.frames, 48000 * 4 / 10);
    EXPECT_LE(info.frames, 48000 * 3);
    std::vector<float> mix(size_t(info.frames) * 2);
    sf_readf_float(file, mix.data(), info.frames);
    sf_close(file);
    // A steady 1 kHz tone at the played level, on both sides.
    for (int c = 0; c < 2; ++c) {
        // Frames 4800 to 14400, i.e. 0.1 s to 0.3 s, skipping the start; with at least 19200
        // frames read, the window is always complete.
        std::vector<float> side = channelOf(mix, c, 4800, 4800 + 9600);
        // A sine of amplitude 0.5 has an RMS of 0.5 / √2 ≈ 0.354.
        EXPECT_NEAR(rms(side), 0.5 / std::sqrt(2.0), 0.01);
        int crossings = 0;
        // A sine changes sign twice per cycle: 0.2 s of 1 kHz is 200 cycles, hence 400 crossings.
        for (size_t i = 1; i < side.size(); ++i) crossings += (side[i - 1] < 0) != (side[i] < 0);
        EXPECT_NEAR(crossings, 400, 2);  // 0.2 s of 1 kHz
    }
}

TEST_F(EngineOutput, UnwritableWavFallsBackToTheSilentOutput) {
    ::testing::internal::CaptureStderr();
    FMOD_SYSTEM* sys = open("wav:/nonexistent-folder/mix.wav");
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "sound engine: cannot write \"/nonexistent-folder/mix.wav\"; the mix goes to the silent output\n");
    FMOD_CHANNEL* channel = play(sys, tone(4800), false);
    FMOD_BOOL flag = 0;
    // Only the call's result is checked; the flag is not, so the test passes whether or not the
    // channel still sounds on the fallback.
    EXPECT_EQ(FMOD_Channel_IsPlaying(channel, &flag), FMOD_OK);
    FMOD_System_Close(sys);
}

// Without sound hardware (as on CI) the device cannot be opened: one line says so and the
// probing itself prints nothing. With a device, nothing is printed at all.
TEST_F(EngineOutput, DeviceProbingSaysAtMostOneLine) {
    ::testing::internal::CaptureStderr();
    // Which output opens depends on the machine, so either no output at all or exactly the one
    // line is accepted.
    FMOD_SYSTEM* sys = open(nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (!said.empty()) {
        EXPECT_EQ(said, "sound engine: no audio device could be opened; the mix goes to the silent output\n");
    }
    FMOD_System_Close(sys);
}

}  // namespace
