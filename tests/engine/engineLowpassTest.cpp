// The low-pass unit rendered offline: its response, bypass and parameter ranges.
#include <cmath>

#include "offlineEngine.h"

namespace {

// Each test makes its own channel and low-pass unit, and checks levels against a sine of amplitude
// 0.5, whose RMS is 0.5/√2.
class EngineLowpass : public OfflineEngine {
protected:
    // A tone of hz through a unit with the given cutoff; the settled second half, left side.
    std::vector<float> throughLowpass(double hz, float cutoff, bool bypass = false) {
        FMOD_CHANNEL* channel = play(load(tone(kRate, hz, 0.5)));
        FMOD_DSP* dsp = nullptr;
        EXPECT_EQ(FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp), FMOD_OK);
        EXPECT_EQ(FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, cutoff), FMOD_OK);
        EXPECT_EQ(FMOD_DSP_SetBypass(dsp, bypass), FMOD_OK);
        EXPECT_EQ(FMOD_Channel_AddDSP(channel, dsp, nullptr), FMOD_OK);
        // The render covers one second, and only the left side from frame kRate/2 on is kept, so
        // the unit's start-up response is left out of the measured half.
        return channelOf(render(kRate), 0, kRate / 2);
    }
};

TEST_F(EngineLowpass, CutoffOf1kHzTakesAtLeast20dBOffA5kHzTone) {
    // Here in is the RMS of the unfiltered sine. Output RMS divided by it, in decibels, gives the
    // unit's gain at that frequency.
    double in = 0.5 / std::sqrt(2.0);
    EXPECT_LT(decibels(rms(throughLowpass(5000, 1000)) / in), -20.0);
}

TEST_F(EngineLowpass, CutoffOf1kHzPassesA200HzToneWithin1dB) {
    double in = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(decibels(rms(throughLowpass(200, 1000)) / in), 0.0, 1.0);
}

TEST_F(EngineLowpass, BypassedUnitPassesTheSignalUnchanged) {
    std::vector<float> out = throughLowpass(5000, 1000, true);
    for (size_t i = 0; i < out.size(); ++i) {
        // The output starts at frame kRate/2 of the tone, so that offset is added to i. A bypassed
        // unit must match the dry sine bit for bit.
        float expected = float(0.5 * std::sin(2.0 * M_PI * 5000 * double(i + kRate / 2) / kRate));
        ASSERT_EQ(out[i], expected) << i;
    }
}

TEST_F(EngineLowpass, BypassOnAPlayingUnitCrossFadesToTheDrySignal) {
    FMOD_CHANNEL* channel = play(load(tone(kRate, 5000, 0.5)));
    FMOD_DSP* dsp = nullptr;
    FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
    FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, 1000);
    FMOD_Channel_AddDSP(channel, dsp, nullptr);
    render(4800);
    // The flag starts at 1 so that the check shows a new unit reports 0, not bypassed.
    FMOD_BOOL bypass = 1;
    ASSERT_EQ(FMOD_DSP_GetBypass(dsp, &bypass), FMOD_OK);
    EXPECT_EQ(bypass, 0);
    FMOD_DSP_SetBypass(dsp, 1);
    // The first 960 frames are skipped so that only fully dry output is measured, and its RMS must
    // match the dry sine within 1e-6.
    std::vector<float> out = channelOf(render(4800), 0, 960);  // past the 5 ms fade
    EXPECT_NEAR(rms(out), 0.5 / std::sqrt(2.0), 1e-6);
}

TEST_F(EngineLowpass, RemovedUnitNoLongerFilters) {
    FMOD_CHANNEL* channel = play(load(tone(kRate, 5000, 0.5)));
    FMOD_DSP* dsp = nullptr;
    FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
    FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, 1000);
    FMOD_Channel_AddDSP(channel, dsp, nullptr);
    // Each render skips its first 2400 frames. Filtered, the 5 kHz tone falls under 0.05 RMS; once
    // the unit is removed, the next render must give the dry RMS.
    EXPECT_LT(rms(channelOf(render(4800), 0, 2400)), 0.05);
    ASSERT_EQ(FMOD_DSP_Remove(dsp), FMOD_OK);
    EXPECT_NEAR(rms(channelOf(render(4800), 0, 2400)), 0.5 / std::sqrt(2.0), 1e-3);
    // The unit itself stays usable.
    EXPECT_EQ(FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, 500), FMOD_OK);
}

TEST_F(EngineLowpass, UnitsAreReusedOnceManyExist) {
    FMOD_SOUND* sound = load(tone(4800));
    FMOD_DSP* first = nullptr;
    // 300 units are created, each added to a channel that is stopped at once. The test then
    // expects the first unit's handle to be invalid, which means its slot was reused.
    for (int i = 0; i < 300; ++i) {
        FMOD_CHANNEL* channel = play(sound);
        FMOD_DSP* dsp = nullptr;
        ASSERT_EQ(FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp), FMOD_OK) << i;
        ASSERT_EQ(FMOD_Channel_AddDSP(channel, dsp, nullptr), FMOD_OK);
        FMOD_Channel_Stop(channel);
        if (i == 0) first = dsp;
    }
    EXPECT_EQ(FMOD_DSP_SetBypass(first, 1), FMOD_ERR_INVALID_HANDLE);
    // Type value 2 is refused with FMOD_ERR_INVALID_PARAM.
    EXPECT_EQ(FMOD_System_CreateDSPByType(sys, 2, &first), FMOD_ERR_INVALID_PARAM);
}

// A parameter set to value after a cutoff of 1000 Hz and resonance 1 must sound exactly
// like the unit set directly to (cutoff, resonance).
struct RangeCase {
    // The system rate, the parameter index and value to set, the result expected from that set,
    // and the cutoff and resonance it should sound like.
    int rate;
    int index;
    float value;
    FMOD_RESULT result;
    float cutoff, resonance;
};

class LowpassRange : public ::testing::TestWithParam<RangeCase> {
protected:
    // Each call builds, plays, renders and closes a whole system of its own, so two calls with the
    // same settings produce identical samples and can be compared frame by frame.
    static std::vector<float> render(int rate, const std::vector<std::pair<int, float>>& settings,
                                     FMOD_RESULT* lastResult = nullptr) {
        FMOD_SYSTEM* sys = nullptr;
        FMOD_System_Create(&sys);
        engineInitOffline(sys, 4, rate);
        // A 3000 Hz tone of 0.3, mono, written at the system's own rate so no rate conversion
        // enters the comparison.
        ToneFile rich = tone(rate, 3000, 0.3, 1, rate);
        rich.path = testFolder() + "rich.wav";
        writeTone(rich);
        FMOD_SOUND* sound = nullptr;
        FMOD_System_CreateSound(sys, rich.path.c_str(), FMOD_SOFTWARE, nullptr, &sound);
        FMOD_CHANNEL* channel = nullptr;
        FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel);
        FMOD_DSP* dsp = nullptr;
        FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
        // Settings apply in order, and lastResult keeps only the result of the last one, which is
        // the case's own setting.
        for (auto [index, value] : settings) {
            FMOD_RESULT r = FMOD_DSP_SetParameter(dsp, index, value);
            if (lastResult) *lastResult = r;
        }
        // The unit is added only after all settings are made, so all 4800 rendered frames use the
        // final values.
        FMOD_Channel_AddDSP(channel, dsp, nullptr);
        FMOD_System_Update(sys);
        std::vector<float> out(2 * 4800);
        engineRenderOffline(sys, out.data(), 4800);
        FMOD_System_Close(sys);
        return out;
    }
};

TEST_P(LowpassRange, OutOfRangeIsKeptAtTheEndAndNonFiniteChangesNothing) {
    const RangeCase c = GetParam();
    FMOD_RESULT result = FMOD_OK;
    // Cutoff 1000 and resonance 1 are set first, then the case's setting. The result is compared
    // with a unit set straight to the expected pair.
    std::vector<float> tried = render(c.rate, {{0, 1000.0f}, {1, 1.0f}, {c.index, c.value}}, &result);
    EXPECT_EQ(result, c.result);
    std::vector<float> expected = render(c.rate, {{0, c.cutoff}, {1, c.resonance}});
    for (size_t i = 0; i < tried.size(); ++i) ASSERT_FLOAT_EQ(tried[i], expected[i]) << i;
}

// Cutoff values below 10 end at 10. Above the range, cutoff ends at 0.45 of the rate (21600 at
// 48000, 19845 at 44100), but at 96000 it stops at 22000, not 43200. Resonance is kept within 1 to
// 10. Non-finite values keep 1000 and 1, and index 2 is refused.
INSTANTIATE_TEST_SUITE_P(Table, LowpassRange,
                         ::testing::Values(RangeCase{48000, 0, 0.0f, FMOD_OK, 10.0f, 1.0f},
                                           RangeCase{48000, 0, -250.0f, FMOD_OK, 10.0f, 1.0f},
                                           RangeCase{48000, 0, 10.0f, FMOD_OK, 10.0f, 1.0f},
                                           RangeCase{48000, 0, 1.0e9f, FMOD_OK, 21600.0f, 1.0f},
                                           RangeCase{96000, 0, 1.0e9f, FMOD_OK, 22000.0f, 1.0f},
                                           RangeCase{44100, 0, 30000.0f, FMOD_OK, 19845.0f, 1.0f},
                                           RangeCase{48000, 1, 0.0f, FMOD_OK, 1000.0f, 1.0f},
                                           RangeCase{48000, 1, 10.0f, FMOD_OK, 1000.0f, 10.0f},
                                           RangeCase{48000, 1, 500.0f, FMOD_OK, 1000.0f, 10.0f},
                                           RangeCase{48000, 0, NAN, FMOD_ERR_INVALID_FLOAT, 1000.0f, 1.0f},
                                           RangeCase{48000, 0, INFINITY, FMOD_ERR_INVALID_FLOAT, 1000.0f, 1.0f},
                                           RangeCase{48000, 1, NAN, FMOD_ERR_INVALID_FLOAT, 1000.0f, 1.0f},
                                           RangeCase{48000, 1, -INFINITY, FMOD_ERR_INVALID_FLOAT, 1000.0f, 1.0f},
                                           RangeCase{48000, 2, 5.0f, FMOD_ERR_INVALID_PARAM, 1000.0f, 1.0f}));

}  // namespace
