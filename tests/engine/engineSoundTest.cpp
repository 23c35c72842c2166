// Sounds: decoding, sharing of decoded files, failures and handle checks.
#include <fstream>

#include "offlineEngine.h"

namespace {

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
    EXPECT_EQ(length, 88200u);
    EXPECT_EQ(FMOD_Sound_GetLength(sound, &length, 1), FMOD_ERR_INVALID_PARAM);
}

TEST_F(EngineSound, FileLoadedAgainIsNotReadAgain) {
    FMOD_SOUND* first = load(tone(4800));
    // Whatever the file holds now, the decoded samples of the first load are used.
    writeTone([&] { ToneFile t = tone(100); t.path = folder + "tone.wav"; return t; }());
    FMOD_SOUND* second = nullptr;
    ASSERT_EQ(create(folder + "./tone.wav", &second), FMOD_OK);
    EXPECT_NE(first, second);
    unsigned length = 0;
    FMOD_Sound_GetLength(second, &length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 4800u);
}

TEST_F(EngineSound, ReleaseStopsOnlyThatSoundsChannels) {
    FMOD_SOUND* first = load(tone(48000));
    FMOD_SOUND* second = nullptr;
    ASSERT_EQ(create(folder + "tone.wav", &second), FMOD_OK);
    FMOD_CHANNEL* a = play(first);
    FMOD_CHANNEL* b = play(second);
    ASSERT_EQ(FMOD_Sound_Release(first), FMOD_OK);
    EXPECT_FALSE(playing(a));
    EXPECT_TRUE(playing(b));
    EXPECT_EQ(FMOD_Sound_Release(first), FMOD_ERR_INVALID_HANDLE);
    FMOD_CHANNEL* none = nullptr;
    EXPECT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, first, 0, &none), FMOD_ERR_INVALID_HANDLE);
    render(1000);
    EXPECT_TRUE(playing(b));
}

TEST_F(EngineSound, FailuresHaveTheirOwnCodes) {
    std::ofstream(folder + "noise.aif") << "this is not a sound file";
    FMOD_SOUND* sound = nullptr;
    EXPECT_EQ(create(folder + "missing.aif", &sound), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(create(folder + "missing/inside.aif", &sound), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(create(folder + "noise.aif", &sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(create(folder, &sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(create("", &sound), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(sound, nullptr);
}

TEST_F(EngineSound, StreamModeIsAcceptedAndUnknownModesAreNot) {
    writeTone([&] { ToneFile t = tone(480); t.path = folder + "short.wav"; return t; }());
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
    EXPECT_EQ(engineInitOffline(sys, 0, 48000), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(engineInitOffline(sys, 32, 48000), FMOD_OK);
    EXPECT_EQ(engineInitOffline(sys, 32, 48000), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(FMOD_System_Init(sys, 32, 0, nullptr), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(FMOD_System_Close(sys), FMOD_OK);
}

}  // namespace
