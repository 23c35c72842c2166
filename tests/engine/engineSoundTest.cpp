// Sounds: decoding, sharing of decoded files, failures and handle checks.
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "offlineEngine.h"

namespace {

// Adds create(), which returns the raw result instead of expecting FMOD_OK, so the failure codes
// themselves can be checked.
class EngineSound : public OfflineEngine {
protected:
    FMOD_RESULT create(const std::string& path, FMOD_SOUND** sound) {
        return FMOD_System_CreateSound(sys, path.c_str(), FMOD_SOFTWARE, nullptr, sound);
    }
};

TEST_F(EngineSound, AiffLengthIsInPcmSamples) {
    ToneFile loop = tone(44100 * 2, 440, 0.5, 2, 44100);
    loop.aiff = true;
    FMOD_SOUND* sound = load(loop, "loop.aif");
    unsigned length = 0;
    ASSERT_EQ(FMOD_Sound_GetLength(sound, &length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    // 88200 is the frame count passed to tone, not that count times the channels.
    EXPECT_EQ(length, 88200u);
    // A time unit value of 1 is expected to be refused.
    EXPECT_EQ(FMOD_Sound_GetLength(sound, &length, 1), FMOD_ERR_INVALID_PARAM);
}

TEST_F(EngineSound, FileLoadedAgainIsNotReadAgain) {
    // The first load writes folder/tone.wav with 4800 frames; the file is then rewritten with only
    // 100.
    FMOD_SOUND* first = load(tone(4800));
    // Whatever the file holds now, the decoded samples of the first load are used.
    writeTone([&] {
        ToneFile t = tone(100);
        t.path = folder + "tone.wav";
        return t;
    }());
    FMOD_SOUND* second = nullptr;
    // The path is spelled with "./" and still counts as the same file: a new handle, yet the
    // length is 4800, not 100.
    ASSERT_EQ(create(folder + "./tone.wav", &second), FMOD_OK);
    EXPECT_NE(first, second);
    unsigned length = 0;
    FMOD_Sound_GetLength(second, &length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 4800u);
}

TEST_F(EngineSound, ReleaseStopsOnlyThatSoundsChannels) {
    FMOD_SOUND* first = load(tone(48000));
    FMOD_SOUND* second = nullptr;
    // A second sound of the same file, so releasing the first must leave this one's channel alone.
    ASSERT_EQ(create(folder + "tone.wav", &second), FMOD_OK);
    FMOD_CHANNEL* a = play(first);
    FMOD_CHANNEL* b = play(second);
    ASSERT_EQ(FMOD_Sound_Release(first), FMOD_OK);
    EXPECT_FALSE(playing(a));
    EXPECT_TRUE(playing(b));
    // After release, the handle is refused both by a second release and by PlaySound.
    EXPECT_EQ(FMOD_Sound_Release(first), FMOD_ERR_INVALID_HANDLE);
    FMOD_CHANNEL* none = nullptr;
    EXPECT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, first, 0, &none), FMOD_ERR_INVALID_HANDLE);
    // Renders 1000 frames so the refused calls are shown not to stop b later either.
    render(1000);
    EXPECT_TRUE(playing(b));
}

TEST_F(EngineSound, FailuresHaveTheirOwnCodes) {
    std::ofstream(folder + "noise.aif") << "this is not a sound file";
    FMOD_SOUND* sound = nullptr;
    EXPECT_EQ(create(folder + "missing.aif", &sound), FMOD_ERR_FILE_NOTFOUND);
    // A missing folder in the path also gives FMOD_ERR_FILE_NOTFOUND, while a folder given as the
    // path gives FMOD_ERR_FORMAT.
    EXPECT_EQ(create(folder + "missing/inside.aif", &sound), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(create(folder + "noise.aif", &sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(create(folder, &sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(create("", &sound), FMOD_ERR_INVALID_PARAM);
    // No failed create wrote a handle.
    EXPECT_EQ(sound, nullptr);
}

TEST_F(EngineSound, PrefetchedFilesAreReadyForTheirLoadWhichStillReportsFailures) {
    std::ofstream(folder + "noise.aif") << "this is not a sound file";
    const int lengths[] = {4800, 96000, 480};
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        // Frequencies are 500, 1000 and 1500 Hz for i = 0, 1, 2.
        ToneFile t = tone(lengths[i], 500.0 * (i + 1));
        t.path = folder + "tone" + std::to_string(i) + ".wav";
        paths.push_back(writeTone(t));
    }
    for (const std::string& path : paths) EXPECT_EQ(FMOD_System_PrefetchSound(sys, path.c_str()), FMOD_OK);
    // A file that cannot be decoded is still accepted by prefetch; its error only shows at create.
    // A missing file is refused at once.
    EXPECT_EQ(FMOD_System_PrefetchSound(sys, (folder + "noise.aif").c_str()), FMOD_OK);
    EXPECT_EQ(FMOD_System_PrefetchSound(sys, (folder + "missing.aif").c_str()), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(FMOD_System_PrefetchSound(sys, ""), FMOD_ERR_INVALID_PARAM);

    // Created at once, most while still being decoded: each waits for its own.
    for (int i = 2; i >= 0; --i) {
        FMOD_SOUND* sound = nullptr;
        // Created in the reverse of prefetch order; each length must match its own file.
        ASSERT_EQ(create(paths[size_t(i)], &sound), FMOD_OK) << i;
        unsigned length = 0;
        FMOD_Sound_GetLength(sound, &length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(length, unsigned(lengths[i])) << i;
    }
    FMOD_SOUND* noise = nullptr;
    EXPECT_EQ(create(folder + "noise.aif", &noise), FMOD_ERR_FORMAT);

    // What was decoded ahead is what plays.
    FMOD_SOUND* sound = nullptr;
    // paths[1] is the 96000-frame 1 kHz file: equal 1 kHz levels on both sides and nothing at 500
    // Hz, which is paths[0]'s frequency, show its own samples play.
    ASSERT_EQ(create(paths[1], &sound), FMOD_OK);
    play(sound);
    const std::vector<float> out = render(4800);
    EXPECT_NEAR(amplitudeAt(channelOf(out, 0), 1000.0, kRate), amplitudeAt(channelOf(out, 1), 1000.0, kRate), 1e-3);
    EXPECT_GT(amplitudeAt(channelOf(out, 0), 1000.0, kRate), 0.1);
    EXPECT_LT(amplitudeAt(channelOf(out, 0), 500.0, kRate), 0.01);
}

TEST_F(EngineSound, ClosingWithFilesStillQueuedForDecodingEnds) {
    for (int i = 0; i < 16; ++i) {
        // Sixteen 5 s files (240000 frames each), so decoding is likely still queued at Close.
        ToneFile t = tone(48000 * 5);
        t.path = folder + "long" + std::to_string(i) + ".wav";
        FMOD_System_PrefetchSound(sys, writeTone(t).c_str());
    }
    EXPECT_EQ(FMOD_System_Close(sys), FMOD_OK);
    // Nulled so TearDown does not close it a second time.
    sys = nullptr;
}

TEST_F(EngineSound, StreamModeIsAcceptedAndUnknownModesAreNot) {
    writeTone([&] {
        ToneFile t = tone(480);
        t.path = folder + "short.wav";
        return t;
    }());
    FMOD_SOUND* sound = nullptr;
    const std::string path = folder + "short.wav";
    EXPECT_EQ(FMOD_System_CreateSound(sys, path.c_str(), 0xC0, nullptr, &sound), FMOD_OK);
    EXPECT_EQ(FMOD_System_CreateSound(sys, path.c_str(), 0x40 | 0x1000, nullptr, &sound), FMOD_ERR_INVALID_PARAM);
}

TEST_F(EngineSound, HandlesOfAClosedSystemAreRefused) {
    FMOD_SOUND* sound = load(tone(4800));
    FMOD_CHANNEL* channel = play(sound);
    FMOD_DSP* dsp = nullptr;
    FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
    ASSERT_EQ(FMOD_System_Close(sys), FMOD_OK);
    FMOD_SYSTEM* closed = sys;
    sys = nullptr;
    // Starts at 1 to show that the refused IsPlaying still writes 0.
    FMOD_BOOL flag = 1;
    EXPECT_EQ(FMOD_System_Update(closed), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_System_Close(closed), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_Sound_Release(sound), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_Channel_IsPlaying(channel, &flag), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(FMOD_DSP_SetBypass(dsp, 1), FMOD_ERR_INVALID_HANDLE);
}

TEST(EngineSystem, CallsBeforeInitAndSecondInitAreRefused) {
    FMOD_SYSTEM* sys = nullptr;
    ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
    FMOD_SOUND* sound = nullptr;
    EXPECT_EQ(FMOD_System_CreateSound(sys, "x.wav", FMOD_SOFTWARE, nullptr, &sound), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(FMOD_System_Update(sys), FMOD_ERR_UNINITIALIZED);
    // Zero channels is refused and leaves the system uninitialized, so the next init succeeds;
    // after that, a second init by either path is refused.
    EXPECT_EQ(engineInitOffline(sys, 0, 48000), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(engineInitOffline(sys, 32, 48000), FMOD_OK);
    EXPECT_EQ(engineInitOffline(sys, 32, 48000), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(FMOD_System_Init(sys, 32, 0, nullptr), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(FMOD_System_Close(sys), FMOD_OK);
}

// The debug build stops a call made off the thread that created the system.
TEST(EngineSystemDeathTest, CallsFromAnotherThreadAreCaughtInDebugBuilds) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    FMOD_SYSTEM* sys = nullptr;
    ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
    ASSERT_EQ(engineInitOffline(sys, 4, 48000), FMOD_OK);
    EXPECT_DEBUG_DEATH(std::thread([sys] { FMOD_System_Update(sys); }).join(), "off its main thread");
    EXPECT_EQ(FMOD_System_Close(sys), FMOD_OK);
}

}  // namespace
