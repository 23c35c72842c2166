// Changes to a sounding channel make no step larger than the signal itself makes.
#include <cmath>
#include <functional>

#include "offlineEngine.h"

namespace {

constexpr double kHz = 1000.0;
constexpr double kAmplitude = 0.5;
constexpr float kVolume = 1.5f;

struct Transition {
    const char* name;
    float volumeBefore;
    std::function<void(FMOD_CHANNEL*)> change;
    double allowance;   // share above the signal's own largest step
    double levelAfter;  // left peak once the change is done
};

void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

class EngineClicks : public OfflineEngine, public ::testing::WithParamInterface<Transition> {};

TEST_P(EngineClicks, ChangeMakesNoClick) {
    const Transition t = GetParam();
    FMOD_CHANNEL* channel = play(load(tone(kRate, kHz, kAmplitude)));
    FMOD_Channel_SetMode(channel, FMOD_LOOP_NORMAL);
    FMOD_Channel_SetVolume(channel, t.volumeBefore);
    std::vector<float> before = channelOf(render(4800 + 17), 0);  // the change falls inside a mixing block
    t.change(channel);
    std::vector<float> after = channelOf(render(4800), 0);
    after.insert(after.begin(), before.back());  // the step across the change counts too
    // The tone at full volume moves at most this far from one sample to the next.
    const double own = kVolume * kAmplitude * 2.0 * std::sin(M_PI * kHz / kRate);
    EXPECT_LE(largestStep(after), own * (1.0 + t.allowance));
    // And the change did happen, within a few milliseconds.
    std::vector<float> settled(after.begin() + 2401, after.end());
    EXPECT_NEAR(peak(settled), t.levelAfter, 1e-3);
}

// A file may begin far from zero (a loop cut in the middle of a note): its start from silence
// fades in rather than stepping to the first sample, with the low-pass on or bypassed.
TEST_F(OfflineEngine, AStartFromSilenceOfAFileBeginningAwayFromZeroFadesIn) {
    for (const bool filtered : {false, true}) {
        FMOD_CHANNEL* channel = play(load(tone(4800, 0.0, kAmplitude), filtered ? "dc-filtered.wav" : "dc.wav"));
        if (filtered) {
            FMOD_DSP* dsp = nullptr;
            FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
            FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, 5000.0f);
            FMOD_Channel_AddDSP(channel, dsp, nullptr);
        }
        std::vector<float> out = channelOf(render(2400), 0);
        out.insert(out.begin(), 0.0f);  // the silence before
        EXPECT_LT(largestStep(out), 0.05 * kAmplitude) << (filtered ? "filtered" : "bypassed");
        EXPECT_GT(peak(out), 0.3 * kAmplitude) << "it did start";
        FMOD_Channel_Stop(channel);
        render(2400);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineClicks,
    ::testing::Values(
        Transition{"VolumeFrom0To1_5", 0.0f, [](FMOD_CHANNEL* c) { FMOD_Channel_SetVolume(c, kVolume); }, 0.01, 0.75},
        Transition{"Stop", kVolume, [](FMOD_CHANNEL* c) { FMOD_Channel_Stop(c); }, 0.0, 0.0},
        Transition{"Pause", kVolume, [](FMOD_CHANNEL* c) { FMOD_Channel_SetPaused(c, 1); }, 0.0, 0.0},
        Transition{"PanToOneSide", kVolume, [](FMOD_CHANNEL* c) { FMOD_Channel_SetPan(c, 1.0f); }, 0.01, 0.0},
        Transition{"JumpBack", kVolume,
                   [](FMOD_CHANNEL* c) { FMOD_Channel_SetPosition(c, 1000 + 12, FMOD_TIMEUNIT_PCM); }, 0.1, 0.75}),
    [](const ::testing::TestParamInfo<Transition>& info) { return std::string(info.param.name); });

}  // namespace
