// The player through the real engine, in real time: the mix it writes to a WAV file, a
// one-shot's end, positions, and a file that cannot be loaded.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "ofFmodSoundPlayer.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "toneFiles.h"

namespace {

using namespace std::chrono;

// The rate of the WAV mix, checked in recordLoop; the tone files are written at 44.1 kHz.
constexpr int kMixRate = 48000;

class PlayerEngine : public ::testing::Test {
protected:
    // Each test gets its own folder as the data root, and the null output lets the engine run
    // without an audio device.
    void SetUp() override {
        folder = testFolder();
        std::filesystem::create_directories(folder + "sound");
        ofSetDataPathRoot(folder);
        // A 2 s stereo AIFF loop at 44.1 kHz: 200 Hz and 5 kHz, 0.3 each.
        ToneFile loop = tone(2 * 44100, 200, 0.3, 2, 44100);
        loop.hz2 = 5000;
        loop.aiff = true;
        loop.path = folder + "sound/loop.aif";
        writeTone(loop);
        setenv("KITCHEN_AUDIO_OUTPUT", "null", 1);
    }
    void TearDown() override {
        ofSoundShutdown();
        unsetenv("KITCHEN_AUDIO_OUTPUT");
    }
    // Frames as the program runs them: one sound update every 16 ms.
    static void runFrames(
        milliseconds length, const std::function<bool()>& done = [] { return false; }) {
        const auto end = steady_clock::now() + length;
        while (steady_clock::now() < end && !done()) {
            ofSoundUpdate();
            std::this_thread::sleep_for(milliseconds(16));
        }
    }
    // Plays the loop as set up by settings into a WAV file and returns the last 0.1 s of it.
    std::vector<float> recordLoop(const std::function<void(ofSoundPlayer&)>& settings) {
        const std::string wav = folder + "mix.wav";
        // Set before loadSound because the system opens on the first load, and that is when the
        // output is chosen.
        setenv("KITCHEN_AUDIO_OUTPUT", ("wav:" + wav).c_str(), 1);
        ofSoundPlayer player;
        player.loadSound("sound/loop.aif", false);
        player.setLoop(true);
        player.play();
        settings(player);
        runFrames(milliseconds(500));
        // Shutting down closes the WAV file before it is read below.
        ofSoundShutdown();
        player.unloadSound();  // after the shutdown, as at exit

        SF_INFO info{};
        SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr);
        if (!file) return {};
        EXPECT_EQ(info.samplerate, kMixRate);
        // The mix is stereo and interleaved, so it holds two floats per frame.
        std::vector<float> mix(size_t(info.frames) * 2);
        sf_readf_float(file, mix.data(), info.frames);
        sf_close(file);
        // More than 3 * 4800 frames, that is over 0.3 s of the 0.5 s run, so the tail taken next
        // is real playback.
        EXPECT_GT(info.frames, 4800 * 3);
        // The last 0.1 s is 4800 frames, or 9600 floats; min keeps a shorter mix from going out of
        // range.
        return std::vector<float>(mix.end() - std::min<size_t>(mix.size(), 2 * 4800), mix.end());
    }

    std::string folder;
};

// The 200 Hz tone at 0.3 times volume 0.8 should read 0.24. Amount 1000/44100 puts the cutoff at
// 1000 Hz on the 44.1 kHz base, so the 5 kHz tone must fall at least 20 dB below that level.
TEST_F(PlayerEngine, VolumeAndLowpassShapeTheLoop) {
    std::vector<float> mix = recordLoop([](ofSoundPlayer& p) {
        p.setVolume(0.8f);
        p.setLowpass(1000.0f / 44100.0f);
    });
    for (int c = 0; c < 2; ++c) {
        std::vector<float> side = channelOf(mix, c);
        EXPECT_NEAR(amplitudeAt(side, 200, kMixRate), 0.8 * 0.3, 0.01);
        EXPECT_LT(decibels(amplitudeAt(side, 5000, kMixRate) / (0.8 * 0.3)), -20.0);
    }
}

// Speed 2 moves 200 Hz to 400 Hz and leaves nothing at 200. Pan 0 puts the full 0.3 on the left
// and silence on the right. Amount 0.5 gives a cutoff of 22050 Hz, which leaves both tones
// unfiltered.
TEST_F(PlayerEngine, SpeedAndPanMoveTheLoop) {
    std::vector<float> mix = recordLoop([](ofSoundPlayer& p) {
        p.setSpeed(2.0f);
        p.setPan(0.0f);
        p.setLowpass(0.5f);  // wide open: the loop passes unfiltered below 22 kHz
    });
    std::vector<float> left = channelOf(mix, 0), right = channelOf(mix, 1);
    EXPECT_NEAR(amplitudeAt(left, 400, kMixRate), 0.3, 0.01);
    EXPECT_LT(amplitudeAt(left, 200, kMixRate), 0.01);
    EXPECT_LT(peak(right), 1e-3);
}

// A 0.1 s tone without looping: frames run for up to 5 s but stop as soon as the player reports it
// has ended. After that the position reads 0 and play starts it again.
TEST_F(PlayerEngine, OneShotStopsPlayingAtItsEnd) {
    ToneFile shortTone = tone(4410, 440, 0.3, 1, 44100);  // 0.1 s
    shortTone.path = folder + "sound/short.aif";
    shortTone.aiff = true;
    writeTone(shortTone);
    ofSoundPlayer player;
    player.loadSound("sound/short.aif", false);
    player.play();
    EXPECT_TRUE(player.getIsPlaying());
    runFrames(seconds(5), [&] { return !player.getIsPlaying(); });
    EXPECT_FALSE(player.getIsPlaying());
    EXPECT_EQ(player.getPosition(), 0.0f);
    // The pot starts it again on a later beat.
    player.play();
    EXPECT_TRUE(player.getIsPlaying());
}

TEST_F(PlayerEngine, PositionReadBackMovesTheChannelBack) {
    ofSoundPlayer player;
    player.loadSound("sound/loop.aif", false);
    player.setLoop(true);
    player.play();
    player.setPosition(0.5f);
    EXPECT_FLOAT_EQ(player.getPosition(), 0.5f);
    runFrames(milliseconds(200));
    const float later = player.getPosition();
    EXPECT_GT(later, 0.55f);
    EXPECT_LT(later, 0.8f);
    player.setPosition(0.5f);
    EXPECT_FLOAT_EQ(player.getPosition(), 0.5f);
}

// The broken and the missing file each log one line with their full paths. Both then ignore play
// and the setters, and a good player loaded beside them still plays.
TEST_F(PlayerEngine, BadFileLogsOneLineAndBreaksNothingElse) {
    std::FILE* junk = std::fopen((folder + "sound/broken.aif").c_str(), "w");
    std::fputs("FORM but not really", junk);
    std::fclose(junk);
    ofSoundPlayer good, bad, missing;
    good.loadSound("sound/loop.aif", false);
    ::testing::internal::CaptureStderr();
    bad.loadSound("sound/broken.aif", false);
    missing.loadSound("sound/missing.aif", false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "OF: ERROR: ofFmodSoundPlayer: Could not load sound file " + folder + "sound/broken.aif\n" +
                  "OF: ERROR: ofFmodSoundPlayer: Could not load sound file " + folder + "sound/missing.aif\n");
    for (ofSoundPlayer* player : {&bad, &missing}) {
        player->play();
        player->setVolume(1.0f);
        player->setLowpass(0.3f);
        EXPECT_FALSE(player->getIsPlaying());
        EXPECT_EQ(player->getPosition(), 0.0f);
    }
    good.play();
    runFrames(milliseconds(50));
    EXPECT_TRUE(good.getIsPlaying());
}

}  // namespace
