// Samples no music holds: a float file's burst of huge, infinite or NaN numbers, and a
// filter whose state is no longer finite. Neither may silence the rest of the mix for longer
// than the burst itself.
#include <sndfile.h>

#include <cmath>
#include <limits>

#include "Lowpass.h"
#include "offlineEngine.h"

namespace {

constexpr int kRate = 48000;  // the offline engine's
constexpr double kBurstAt = 0.2, kBurstLength = 0.01;

// One second of silence but for a burst of `value` with alternating signs, as a float WAV.
void writeBurst(const std::string& path, float value) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples(kRate, 0.0f);
    for (int i = 0; i < int(kBurstLength * kRate); ++i) samples[size_t(kBurstAt * kRate) + i] = i % 2 ? value : -value;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    sf_writef_float(file, samples.data(), kRate);
    sf_close(file);
}

class EngineBadSamples : public OfflineEngine, public ::testing::WithParamInterface<float> {
protected:
    // A sound played as a pot plays it, through a low-pass unit.
    void playFiltered(FMOD_SOUND* sound) {
        FMOD_CHANNEL* channel = play(sound);
        FMOD_DSP* dsp = nullptr;
        ASSERT_EQ(FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp), FMOD_OK);
        ASSERT_EQ(FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, 5000.0f), FMOD_OK);
        ASSERT_EQ(FMOD_Channel_AddDSP(channel, dsp, nullptr), FMOD_OK);
    }
};

// A 200 Hz tone in one loop and the burst in another: from 50 ms after the burst the tone is
// heard as loud as before it.
TEST_P(EngineBadSamples, ABurstInOneFileLeavesTheOthersHeardRightAfterIt) {
    const float value = GetParam();
    const std::string burst = folder + "burst.wav";
    writeBurst(burst, value);
    FMOD_SOUND* hostile = nullptr;
    ASSERT_EQ(FMOD_System_CreateSound(sys, burst.c_str(), FMOD_SOFTWARE, nullptr, &hostile), FMOD_OK);
    playFiltered(load(tone(kRate, 200, 0.25)));
    playFiltered(hostile);
    const std::vector<float> mix = channelOf(render(kRate), 0);

    for (float v : mix) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << "a sample of " << v << " in the mix";
    const size_t burstEnd = size_t((kBurstAt + kBurstLength) * kRate);
    const std::vector<float> before(mix.begin() + kRate / 20, mix.begin() + kRate / 20 * 3);
    const std::vector<float> after(mix.begin() + burstEnd + kRate / 20, mix.begin() + burstEnd + kRate / 20 * 3);
    const double was = amplitudeAt(before, 200, kRate), is = amplitudeAt(after, 200, kRate);
    EXPECT_NEAR(decibels(is / was), 0.0, 1.0)
        << "the tone at " << is << " from 50 ms after a burst of " << value << " against " << was << " before it";
}

INSTANTIATE_TEST_SUITE_P(Values, EngineBadSamples,
                         ::testing::Values(3e38f, 1e10f, 1e3f, 1.5f, std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN()));

// A state gone to NaN or infinity (whatever brought it there) costs one short stretch of
// silence; after it the filter sounds as a fresh one does.
TEST(EngineLowpassState, AFilterWhoseStateIsNoLongerFiniteStartsAgainFromSilence) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        engine::Lowpass fresh, spoilt;
        for (engine::Lowpass* lp : {&fresh, &spoilt}) {
            lp->reset(kRate, 240);
            lp->setCutoff(1000.0f);
        }
        std::vector<float> poison(64, bad);
        spoilt.process(poison.data(), nullptr, 64);
        for (float v : poison) ASSERT_EQ(v, 0.0f) << "what a spoilt state made, for " << bad;

        std::vector<float> a(kRate / 10), b;
        for (size_t i = 0; i < a.size(); ++i) a[i] = float(0.5 * std::sin(2 * M_PI * 200 * double(i) / kRate));
        b = a;
        fresh.process(a.data(), nullptr, int(a.size()));
        spoilt.process(b.data(), nullptr, int(b.size()));
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(b[i], a[i], 1e-6) << "sample " << i << " after a state of " << bad;
    }
}

}  // namespace
