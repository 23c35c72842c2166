// Changes that stand for a moment, rendered offline (frame n sounds at n / 48000 s): each
// takes effect at its moment's frame plus the fixed latency, inside whatever block holds it,
// and one that comes late enters as far into its sound as it is late.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Mixer.h"
#include "engineOffline.h"
#include "fmod.h"
#include "toneFiles.h"

namespace {

constexpr int kRate = 48000;
constexpr long long kLatencyFrames = engine::Mixer::kMomentLatencyNs * kRate / 1000000000LL;

enum class Change { None, Start, Jump, Stop };

struct Case {
    Change change;
    unsigned block;
};

class EngineMoment : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ToneFile t = tone(kRate, 1000.0, 0.5);
        t.path = testFolder() + "tone.wav";
        path = writeTone(t);
    }

    // The left channel of a fresh system's first `frames` frames in blocks of `block`: the
    // tone starts at once unless the change is its start; at frame `callAt` the change is
    // made, standing for the moment `moment` (ns).
    std::vector<float> run(Change change, unsigned block, unsigned callAt, long long moment, unsigned frames) {
        FMOD_SYSTEM* sys = nullptr;
        FMOD_System_Create(&sys);
        EXPECT_EQ(engineInitOffline(sys, 8, kRate), FMOD_OK);
        FMOD_SOUND* sound = nullptr;
        EXPECT_EQ(FMOD_System_CreateSound(sys, path.c_str(), FMOD_SOFTWARE | FMOD_LOOP_NORMAL, nullptr, &sound),
                  FMOD_OK);
        FMOD_CHANNEL* channel = nullptr;
        auto start = [&] { FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel); };
        if (change != Change::Start) start();
        std::vector<float> left, out(2 * size_t(block));
        while (left.size() < frames) {
            if (left.size() == callAt) {
                EXPECT_EQ(FMOD_System_SetMoment(sys, moment), FMOD_OK);
                if (change == Change::Start) start();
                FMOD_RESULT result = FMOD_OK;
                if (change == Change::Jump) result = FMOD_Channel_SetPosition(channel, 4321, FMOD_TIMEUNIT_PCM);
                if (change == Change::Stop) result = FMOD_Channel_Stop(channel);
                EXPECT_EQ(result, FMOD_OK);
                EXPECT_EQ(FMOD_System_SetMoment(sys, 0), FMOD_OK);
            }
            FMOD_System_Update(sys);
            EXPECT_EQ(engineRenderOffline(sys, out.data(), block), FMOD_OK);
            for (unsigned i = 0; i < block; ++i) left.push_back(out[2 * i]);
        }
        FMOD_System_Close(sys);
        left.resize(frames);
        return left;
    }

    std::string path;
};

// The first frame at or after `frame` that a block begins at.
unsigned blockAfter(unsigned frame, unsigned block) { return (frame + block - 1) / block * block; }

size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6f) return i;
    return a.size();
}

TEST_P(EngineMoment, TakesEffectAtItsMomentsFramePlusTheLatency) {
    const Case c = GetParam();
    // 150.37 ms: frame 7217.76, so 7218, a frame no block size here begins at.
    const long long moment = 150370000;
    const long long due = std::llround(moment * 1e-9 * kRate) + kLatencyFrames;
    // Made a block or so after the start, well before its frame.
    const unsigned callAt = blockAfter(1000, c.block);
    const std::vector<float> changed = run(c.change, c.block, callAt, moment, 12000);
    const std::vector<float> unchanged = run(Change::None, c.block, callAt, moment, 12000);
    const std::vector<float> silence(12000, 0.0f);
    const size_t at = firstDifference(changed, c.change == Change::Start ? silence : unchanged);
    EXPECT_NEAR(double(at), double(due), 1.0) << "block of " << c.block;
}

INSTANTIATE_TEST_SUITE_P(EveryBlockSize, EngineMoment,
                         ::testing::Values(Case{Change::Start, 1}, Case{Change::Start, 7}, Case{Change::Start, 64},
                                           Case{Change::Start, 256}, Case{Change::Start, 1000}, Case{Change::Jump, 1},
                                           Case{Change::Jump, 7}, Case{Change::Jump, 64}, Case{Change::Jump, 256},
                                           Case{Change::Jump, 1000}, Case{Change::Stop, 1}, Case{Change::Stop, 7},
                                           Case{Change::Stop, 64}, Case{Change::Stop, 256}, Case{Change::Stop, 1000}));

// Changes due at one frame apply in the order they were sent. A player's next play stops
// its loop and then takes its low-pass unit out, both for the same beat: the stop's fade-out
// keeps the filter it had, where the other order would fade out the loop unfiltered (a click).
TEST(EngineMomentOrder, ChangesDueAtOneFrameApplyInTheOrderSent) {
    ToneFile t = tone(kRate, 1000.0, 0.5);
    t.path = testFolder() + "tone.wav";
    FMOD_SYSTEM* sys = nullptr;
    FMOD_System_Create(&sys);
    ASSERT_EQ(engineInitOffline(sys, 8, kRate), FMOD_OK);
    FMOD_SOUND* sound = nullptr;
    ASSERT_EQ(FMOD_System_CreateSound(sys, writeTone(t).c_str(), FMOD_SOFTWARE | FMOD_LOOP_NORMAL, nullptr, &sound),
              FMOD_OK);
    FMOD_CHANNEL* channel = nullptr;
    FMOD_DSP* unit = nullptr;
    ASSERT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel), FMOD_OK);
    ASSERT_EQ(FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &unit), FMOD_OK);
    ASSERT_EQ(FMOD_DSP_SetParameter(unit, FMOD_DSP_LOWPASS_CUTOFF, 100.0f), FMOD_OK);
    ASSERT_EQ(FMOD_Channel_AddDSP(channel, unit, nullptr), FMOD_OK);
    auto render = [&](unsigned frames) {
        FMOD_System_Update(sys);
        std::vector<float> out(2 * size_t(frames));
        EXPECT_EQ(engineRenderOffline(sys, out.data(), frames), FMOD_OK);
        return channelOf(out, 0);
    };
    render(2400);
    const long long moment = 100000000;  // frame 4800, heard kLatencyFrames later
    ASSERT_EQ(FMOD_System_SetMoment(sys, moment), FMOD_OK);
    EXPECT_EQ(FMOD_Channel_Stop(channel), FMOD_OK);
    EXPECT_EQ(FMOD_DSP_Remove(unit), FMOD_OK);
    ASSERT_EQ(FMOD_System_SetMoment(sys, 0), FMOD_OK);
    const std::vector<float> left = render(unsigned(4800 + kLatencyFrames));
    const size_t at = size_t(4800 + kLatencyFrames - 2400);
    const std::vector<float> before(left.begin(), left.begin() + long(at)), after(left.begin() + long(at), left.end());
    EXPECT_LT(peak(before), 0.05) << "a 1 kHz tone of 0.5 under a 100 Hz cutoff";
    EXPECT_LT(peak(after), 0.05) << "the stop's fade-out, whose filter was taken out with it";
    FMOD_System_Close(sys);
}

// A start or jump that reaches the mixer after its frame sounds as the one in time would have
// from the moment it is taken in (past the fade-in of its first millisecond or the jump's
// cross-fade): in phase.
class EngineLateMoment : public EngineMoment {};

TEST_P(EngineLateMoment, ALateOneEntersAsFarInAsItIsLate) {
    const Case c = GetParam();
    const long long moment = 150370000;
    const unsigned onTime = blockAfter(1000, c.block);
    const unsigned late = blockAfter(10500, c.block);  // 28 ms to 49 ms after its frame
    const std::vector<float> inTime = run(c.change, c.block, onTime, moment, 14000);
    const std::vector<float> lateOne = run(c.change, c.block, late, moment, 14000);
    const size_t settled = late + c.block + 300;
    double worst = 0.0;
    for (size_t i = settled; i < inTime.size(); ++i) worst = std::max(worst, std::fabs(double(inTime[i]) - lateOne[i]));
    EXPECT_LT(worst, 1e-4) << "block of " << c.block << ": the late one is off the one in time by this much";
}

// A stop has no phase to keep.
INSTANTIATE_TEST_SUITE_P(EveryBlockSize, EngineLateMoment,
                         ::testing::Values(Case{Change::Start, 1}, Case{Change::Start, 7}, Case{Change::Start, 64},
                                           Case{Change::Start, 256}, Case{Change::Start, 1000}, Case{Change::Jump, 1},
                                           Case{Change::Jump, 7}, Case{Change::Jump, 64}, Case{Change::Jump, 256},
                                           Case{Change::Jump, 1000}));

}  // namespace

namespace {

// An output that fell behind or stalled and skipped ahead hands a block whose moment lies
// past the last one's end: the playing sound moves on by the time missed, so that it keeps
// to the clock.
TEST(MixerSkip, APlayingSoundMovesOnByTheTimeAnOutputSkipped) {
    engine::SoundData sound;
    sound.sampleRate = kRate;
    sound.frames = kRate;
    sound.samples.assign(kRate, 0.25f);
    engine::Mixer mixer(kRate, 4, 4);
    engine::MixCommand start;
    start.type = engine::MixCommand::Start;
    start.sound = &sound;
    start.frequency = float(kRate);
    start.loop = true;
    engine::MixCommand go;
    go.type = engine::MixCommand::Go;
    ASSERT_TRUE(mixer.send(start) && mixer.send(go));
    std::vector<float> out(2 * 64);
    const int64_t block = 64LL * 1000000000LL / kRate;
    int64_t t = 1000000000;
    for (int i = 0; i < 10; ++i, t += block) mixer.render(out.data(), 64, t);
    EXPECT_EQ(uint32_t(mixer.published(0)), 640u);
    // 2 ms missed, then 300 ms.
    mixer.render(out.data(), 64, t + 2000000);
    EXPECT_NEAR(double(uint32_t(mixer.published(0))), 704.0 + 0.002 * kRate, 2.0);
    mixer.render(out.data(), 64, t + 2000000 + block + 300000000);
    EXPECT_NEAR(double(uint32_t(mixer.published(0))), 768.0 + 0.302 * kRate, 2.0);
}

}  // namespace
