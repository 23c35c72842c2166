// An hour of play through a simulated device, in no real time: its clock runs 200 ppm fast or
// slow of the steady clock, it drops out for 50 ms every 10 s (the server fills the gap with
// silence, so every later block is heard that much later) and its server stops for 3 s once.
// Loops are started, restarted and repeated on the beats of a 120 bpm clock, as the kitchen's
// pots do; every block, where each playing loop is heard places the moment it would have
// started at, and those moments must all lie on one grid of beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "AudioOutput.h"
#include "BlockClock.h"
#include "Mixer.h"
#include "engineOutput.h"
#include "fmod.h"
#include "toneFiles.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kBeat = kSecond / 2;
constexpr int64_t kFrame = kSecond / 60;
constexpr int kLoopBeats = 8;
// The dropouts fall between the steps of the server's reported delay: one that coincides with
// such a step moves the line by both, and the line then takes seconds to find its way back.
constexpr int64_t kDropoutPhase = 1300000000;

// The test's own hand on the audio thread: it renders when the simulated device calls back.
class SimulatedOutput : public engine::AudioOutput {
public:
    int open() override { return kRate; }
    bool start(engine::Mixer& m) override {
        mixer = &m;
        return true;
    }
    void stop() override { mixer = nullptr; }
    engine::Mixer* mixer = nullptr;
};

struct Device {
    double ppm;
};

// One loop of a pot: played once through (8 beats), started again at the first beat step
// that finds it ended, as the pot does.
struct PotLoop {
    FMOD_SOUND* sound = nullptr;
    FMOD_CHANNEL* channel = nullptr;
    int64_t from = 0;   // the first beat it plays at
    int startBeat = 0;  // the beat it was last started at
};

class EngineBeatLock : public ::testing::TestWithParam<Device> {};

TEST_P(EngineBeatLock, LoopsKeepToOneGridThroughAnHourOfADriftingFailingDevice) {
    const double ppm = GetParam().ppm;
    FMOD_SYSTEM* sys = nullptr;
    ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
    auto made = std::make_unique<SimulatedOutput>();
    SimulatedOutput& output = *made;
    ASSERT_EQ(engineInitWithOutput(sys, 8, std::move(made)), FMOD_OK);
    ASSERT_NE(output.mixer, nullptr);

    const std::string folder = testFolder();
    // Three loops, each its own tone, a little shorter than 8 beats as the loop files are.
    PotLoop loops[3];
    const int64_t starts[3] = {5 * kSecond, 20 * 60 * kSecond, 59 * 60 * kSecond};
    for (int i = 0; i < 3; ++i) {
        ToneFile t = tone(kLoopBeats * kRate / 2 - 480, 220.0 * (i + 1), 0.2);
        t.path = folder + "loop" + std::to_string(i) + ".wav";
        writeTone(t);
        ASSERT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE, nullptr, &loops[i].sound), FMOD_OK);
        loops[i].from = starts[i];
    }

    // The beat-repeat of 2 beats on the first loop, from minute 10 to minute 12: at each jump
    // it goes back to where the loop was at the beat the repeat counts from.
    const int repeatFrom = 10 * 60 * 2, repeatTo = 12 * 60 * 2;
    unsigned repeatPosition = 0;

    const int64_t hour = 3600 * kSecond;
    const int64_t stallAt = 30 * 60 * kSecond + kSecond / 3, stallFor = 3 * kSecond;
    const double heardPeriod = 1e9 * kBlock / (kRate * (1.0 + ppm * 1e-6));
    const int64_t latency = 40000000;

    engine::BlockClock clock(1e9 * kBlock / kRate);
    std::vector<float> out(2 * kBlock);
    double heard = 1e9;  // when the next block is heard, steady ns
    int64_t nextFrame = 0, nextDropout = 10 * kSecond;
    bool stalled = false;
    // Measures wait for the device's time to be known again: a dropout is seen as a step once
    // a run of blocks shows it; after the stall the line starts afresh from what the device
    // reports, and averages the reports' wander out over its first seconds.
    int64_t quietUntil = 0;
    int beat = 0;

    double grid = NAN;  // the phase of the grid, fixed by the first measure
    double worst = 0.0;
    int64_t worstAt = 0, measures = 0, jumps = 0;
    const char* worstWhat = "";

    while (heard < double(hour)) {
        // The callback for the next block comes at its moment less the stream's latency.
        const int64_t call = int64_t(heard) - latency;
        if (nextFrame <= call) {
            // A frame of the main thread: the beat step, if one is due, then the update.
            if (nextFrame >= int64_t(beat) * kBeat) {
                const int64_t moment = int64_t(beat) * kBeat;
                FMOD_System_SetMoment(sys, moment);
                for (PotLoop& loop : loops) {
                    if (moment < loop.from) continue;
                    FMOD_BOOL playing = 0;
                    if (loop.channel) FMOD_Channel_IsPlaying(loop.channel, &playing);
                    if (!playing) {
                        ASSERT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, loop.sound, 0, &loop.channel), FMOD_OK);
                        loop.startBeat = beat;
                    }
                }
                PotLoop& drums = loops[0];
                if (beat == repeatFrom) repeatPosition = unsigned((beat - drums.startBeat) * kRate / 2);
                if (beat > repeatFrom && beat < repeatTo && (beat - repeatFrom) % 2 == 0) {
                    ASSERT_EQ(FMOD_Channel_SetPosition(drums.channel, repeatPosition, FMOD_TIMEUNIT_PCM), FMOD_OK);
                    drums.startBeat = beat - int(repeatPosition / (kRate / 2));
                    ++jumps;
                }
                FMOD_System_SetMoment(sys, 0);
                ++beat;
            }
            FMOD_System_Update(sys);
            nextFrame += kFrame;
            continue;
        }
        // The device's troubles: a dropout filled with silence, and once, a stopped server.
        if (call >= nextDropout + kDropoutPhase) {
            heard += 50e6;
            nextDropout += 10 * kSecond;
            quietUntil = std::max(quietUntil, int64_t(heard) + 150000000);
            continue;
        }
        if (!stalled && call >= stallAt) {
            stalled = true;
            heard += double(stallFor);
            quietUntil = std::max(quietUntil, int64_t(heard) + kSecond * 3 / 2);
            continue;
        }
        // What the device reports, as a sound server does: its delay wanders by a millisecond
        // a second and steps back by 3 ms, with a little jitter on top.
        const double wander = 1e-3 * std::fmod(heard, 3e9) - 1.5e6 + 200e3 * std::sin(heard * 1.3e-7);
        output.mixer->render(out.data(), kBlock, clock.next(call + int64_t(wander)));
        const double end = heard + heardPeriod;
        heard = end;

        // Where each loop is heard puts its start at end - position / rate.
        if (end < double(quietUntil)) continue;
        for (int i = 0; i < 3; ++i) {
            FMOD_BOOL playing = 0;
            if (!loops[i].channel || FMOD_Channel_IsPlaying(loops[i].channel, &playing) != FMOD_OK || !playing)
                continue;
            // The mixer's own word on where the loop is (the engine answers a jump's target
            // as soon as it is asked for, before its beat has come).
            const int slot = int(reinterpret_cast<uintptr_t>(loops[i].channel) >> 16 & 0xFFF);
            const unsigned position = unsigned(output.mixer->published(slot));
            if (position == 0) continue;  // not sounding yet
            const double start = end - double(position) * 1e9 / kRate;
            if (std::isnan(grid)) grid = start;
            const double offBeats = (start - grid) / double(kBeat);
            const double off = (offBeats - std::round(offBeats)) * double(kBeat);
            ++measures;
            if (std::fabs(off) > worst) {
                worst = std::fabs(off);
                worstAt = int64_t(end);
                worstWhat = i == 0 ? "the first loop" : i == 1 ? "the loop started at 20 min" : "the loop started at 59 min";
            }
        }
    }
    FMOD_System_Close(sys);
    RecordProperty("worst_off_grid_ms", std::to_string(worst * 1e-6));
    RecordProperty("steps", std::to_string(clock.steps()));

    EXPECT_GT(measures, 900000) << "the loops were measured too rarely";
    EXPECT_EQ(jumps, (repeatTo - repeatFrom) / 2 - 1);
    EXPECT_GE(clock.steps(), 300) << "the device's dropouts were not seen as steps of its timing";
    EXPECT_LT(worst, 1e6) << "ns off the grid at worst, against 1 ms: " << worstWhat << " at "
                          << double(worstAt) * 1e-9 << " s, device " << ppm << " ppm";
}

INSTANTIATE_TEST_SUITE_P(Drift, EngineBeatLock, ::testing::Values(Device{200.0}, Device{-200.0}),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             return info.param.ppm > 0 ? std::string("Fast") : std::string("Slow");
                         });

}  // namespace
