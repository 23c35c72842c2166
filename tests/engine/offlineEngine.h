/*
 * Fixture that inits an offline system with 32 channels at 48 kHz and gives each test a freshly
 * emptied folder named after the test. A test writes a tone file and creates its sound with load,
 * starts it with play, then pulls interleaved stereo with render. render runs one update before
 * rendering, so changes made since the last render take effect. TearDown closes sys unless the
 * test closed it itself and set it to null.
 */
#pragma once
// An engine system rendered offline at 48 kHz, with the sounds a test writes for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engineOffline.h"
#include "fmod.h"
#include "toneFiles.h"

class OfflineEngine : public ::testing::Test {
protected:
    static constexpr int kRate = 48000;

    void SetUp() override {
        ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
        ASSERT_EQ(engineInitOffline(sys, 32, kRate), FMOD_OK);
        folder = testFolder();
    }
    void TearDown() override {
        if (sys) FMOD_System_Close(sys);
    }

    FMOD_SOUND* load(ToneFile tone, const std::string& name = "tone.wav") {
        tone.path = folder + name;
        writeTone(tone);
        FMOD_SOUND* sound = nullptr;
        EXPECT_EQ(FMOD_System_CreateSound(sys, tone.path.c_str(), FMOD_SOFTWARE, nullptr, &sound), FMOD_OK);
        return sound;
    }
    // Plays and lets it sound from the next render, as a frame's update does.
    FMOD_CHANNEL* play(FMOD_SOUND* sound, bool paused = false) {
        FMOD_CHANNEL* channel = nullptr;
        EXPECT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, paused, &channel), FMOD_OK);
        return channel;
    }
    std::vector<float> render(unsigned frames) {
        FMOD_System_Update(sys);
        // Two floats per frame, left then right.
        std::vector<float> out(2 * size_t(frames));
        EXPECT_EQ(engineRenderOffline(sys, out.data(), frames), FMOD_OK);
        return out;
    }
    bool playing(FMOD_CHANNEL* channel) {
        FMOD_BOOL flag = 1;
        // The result is not checked; a refused handle counts as not playing because of the 0
        // written to flag, as the closed-system test expects.
        FMOD_Channel_IsPlaying(channel, &flag);
        return flag != 0;
    }
    unsigned position(FMOD_CHANNEL* channel) {
        unsigned at = 0;
        EXPECT_EQ(FMOD_Channel_GetPosition(channel, &at, FMOD_TIMEUNIT_PCM), FMOD_OK);
        return at;
    }

    FMOD_SYSTEM* sys = nullptr;
    std::string folder;
};
