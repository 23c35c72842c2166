// The instrument keeps time, heard in its WAV output: loops dropped into pots start on the
// beats of the one clock, and a newer loop replaces an older one at a beat. Each loop is
// found in the mix by correlation with its own file, which places it to the sample.
//
// How close to its beat a start is: a beat step runs in the first frame after the beat index
// changed, but what it starts stands for the beat's own moment, and the engine lands it at
// that moment plus one fixed latency, to the sample. Two starts lie within ±1 ms of a whole
// number of beats, also when a frame comes late.
//
// The drops that are timed are let go in the middle of a beat, well clear of the next step;
// the first drop of a run sets the clock that the others follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
#include "Correlator.h"
#include "MixSession.h"
#include "KitchenMap.h"
#include "Performer.h"
#include "Playback.h"
#include "Resample.h"
#include "XvfbSession.h"

namespace {

using Point = KitchenMap::Point;
using audioanalysis::AudioBuffer;

constexpr double kBeat = MixSession::kBeat;
constexpr double kOnBeat = 0.001;
// Six loops at once leave each a correlation of 0.2 or more with the mix; a loop that is not
// there stays under 0.05.
constexpr double kHeard = 0.12;

// Starts and jumps that must lie on one grid of beats, with a name each for the messages.
struct Onset {
    std::string what;
    double at;
};

// Every onset within ±1 ms of a whole number of beats from every other.
void expectOnOneGrid(const std::vector<Onset>& onsets) {
    ASSERT_FALSE(onsets.empty());
    double low = 0.0, high = 0.0;
    for (const Onset& o : onsets) {
        const double off = MixSession::offBeat(o.at, onsets.front().at);
        low = std::min(low, off);
        high = std::max(high, off);
        ::testing::Test::RecordProperty(o.what, std::to_string(off * 1000.0) + " ms");
    }
    ::testing::Test::RecordProperty("spread", std::to_string((high - low) * 1000.0) + " ms");
    for (size_t i = 0; i < onsets.size(); ++i)
        for (size_t j = i + 1; j < onsets.size(); ++j)
            EXPECT_LE(std::fabs(MixSession::offBeat(onsets[j].at, onsets[i].at)), kOnBeat)
                << onsets[i].what << " at " << onsets[i].at << " s and " << onsets[j].what << " at " << onsets[j].at
                << " s are not a whole number of beats apart";
}

// How much of the mix is the loop playing under `offset`: their correlation over the 400 ms
// from t.
double presence(const std::vector<float>& mix, const std::vector<float>& loop, int rate, double t, double offset) {
    const long n = rate * 2 / 5;
    const long at = std::lround(t * rate);
    return audioanalysis::correlationAt(mix, at, loop, at - std::lround(offset * rate), n);
}

// How long the frame loop is held up just before the beat that starts each timed loop: the
// bass, the saxophone, the hip-hop drums, the funk and jazz drums that replace others, and
// the bass starting again (0: not held).
using Stalls = std::array<double, 6>;

// The performance, heard: every start on one grid of beats, the replaced loops gone.
void playOnOneGrid(const std::string& name, const Stalls& stalls) {
    MixSession session(name);
    ASSERT_FALSE(session.xvfb.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(session.ready);
    Performer& hands = session.hands;
    const int rate = 48000;
    const std::vector<float> countryDrums = MixSession::loopFile("Country_Drums"),
                             countryBass = MixSession::loopFile("Country_Bass"),
                             saxophone = MixSession::loopFile("Funk_Saxophone"),
                             hipHopDrums = MixSession::loopFile("HipHop_Drums"),
                             funkDrums = MixSession::loopFile("Funk_Drums"),
                             jazzDrums = MixSession::loopFile("Jazz_Drums");

    // The first loop's start sets the clock of the run.
    const double clock = session.startClock(KitchenMap::kDrums, 0, {600, 150}, countryDrums);
    ASSERT_GE(clock, 0.0) << "the first loop is not heard";

    // Each timed drop: the copy is dragged over its pot and let go at a moment of the beat.
    // A held-up frame loop is held from 10 ms before the beat.
    auto stall = [&](double seconds) {
        if (seconds <= 0.0) return;
        session.waitForPhase(clock, 0.98);
        EXPECT_TRUE(session.instrument->stallMainThread(seconds)) << "the frame loop could not be held";
    };
    auto dropAt = [&](int kind, int leaf, Point to, double phase, double stalled) {
        EXPECT_TRUE(hands.dropLoop(kind, leaf, to, false));
        session.waitForPhase(clock, phase);
        EXPECT_TRUE(hands.release());
        const double dropped = session.now();
        stall(stalled);
        return dropped;
    };
    const double bassDropped = dropAt(KitchenMap::kBass, 0, {420, 170}, 0.3, stalls[0]);
    kitchenRun::pause(0.3);
    // Pan half way to stovetop 1: both pots half in view, both at half gain.
    ASSERT_TRUE(hands.drag({{100, 600}, {612, 600}}));
    kitchenRun::pause(0.2);
    const Point pot1 = KitchenMap::pot(1, 0.5), pot0 = KitchenMap::pot(0, 0.5);
    const double saxDropped = dropAt(KitchenMap::kLead, 1, KitchenMap::offset(pot1, 120, 0), 0.15, stalls[1]);
    const double hipHopDropped = dropAt(KitchenMap::kDrums, 2, KitchenMap::offset(pot1, 30, -56), 0.4, stalls[2]);
    // Newer drum loops in both pots: each replaces the older one at its next beat.
    const double funkDropped = dropAt(KitchenMap::kDrums, 1, KitchenMap::offset(pot0, -124, -56), 0.25, stalls[3]);
    const double jazzDropped = dropAt(KitchenMap::kDrums, 3, KitchenMap::offset(pot1, 150, 74), 0.35, stalls[4]);
    // Until the bass has reached its end and started again, and two seconds of it are heard.
    const double bassStart = MixSession::beatAfter(bassDropped, clock);
    kitchenRun::pause(bassStart + 16.0 - kBeat / 2 - session.now());
    stall(stalls[5]);
    kitchenRun::pause(bassStart + 16.0 + kBeat + 2.2 - session.now());

    const std::optional<AudioBuffer> mix = session.finish();
    ASSERT_TRUE(mix);
    const std::vector<float> heard = mix->mono();
    ASSERT_EQ(mix->sampleRate, rate);

    // Each loop starts at the first beat after it was let go.
    auto startOf = [&](const std::vector<float>& loop, double dropped) {
        const double start =
            audioanalysis::findStart(heard, loop, rate, dropped - 0.1, dropped + kBeat + 0.3, 2.0, kHeard);
        EXPECT_NEAR(start, MixSession::beatAfter(dropped, clock), kBeat / 4) << "dropped at " << dropped << " s";
        return start;
    };
    const double bass = startOf(countryBass, bassDropped);
    const double sax = startOf(saxophone, saxDropped);
    const double hipHop = startOf(hipHopDrums, hipHopDropped);
    const double funk = startOf(funkDrums, funkDropped);
    const double jazz = startOf(jazzDrums, jazzDropped);
    // A loop that has reached its end starts again, from its beginning, at a beat.
    const double bassAgain = audioanalysis::findStart(heard, countryBass, rate, bass + 15.9, bass + 17.0, 2.0, kHeard);
    ASSERT_GT(bassAgain, 0.0) << "the bass did not start again";
    ::testing::Test::RecordProperty("bass_cycle_beats", std::to_string((bassAgain - bass) / kBeat));
    // Its file is 32 beats long: it starts again at the 32nd beat, not a beat after.
    EXPECT_NEAR(bassAgain - bass, 32 * kBeat, kOnBeat);

    expectOnOneGrid({{"bass", bass},
                     {"saxophone_in_pot_1", sax},
                     {"hiphop_drums_in_pot_1", hipHop},
                     {"funk_drums_replacing_in_pot_0", funk},
                     {"jazz_drums_replacing_in_pot_1", jazz},
                     {"bass_again", bassAgain}});

    // The replaced loops are heard up to the new loop's start, and not after it.
    auto expectReplaced = [&](const char* what, const std::vector<float>& old, double oldStart, double newStart) {
        const double before = presence(heard, old, rate, newStart - 0.45, oldStart);
        const double after = presence(heard, old, rate, newStart + 0.01, oldStart);
        ::testing::Test::RecordProperty(std::string(what) + "_before", std::to_string(before));
        ::testing::Test::RecordProperty(std::string(what) + "_after", std::to_string(after));
        // A 0.4 s window under three other loops tells presence from absence only roughly
        // (absent loops score up to about 0.08, present ones down to about 0.1), so the test
        // asks for a clear fall at the new loop's start rather than a level before it.
        EXPECT_LT(after, 0.5 * before) << what;
    };
    expectReplaced("country_drums", countryDrums, clock, funk);
    expectReplaced("hiphop_drums", hipHopDrums, hipHop, jazz);
}

TEST(KitchenTiming, LoopsDroppedIntoPotsStartOnTheBeatsOfOneClockAndReplaceOneAnother) {
    playOnOneGrid("kitchen-timing", {0, 0, 0, 0, 0, 0});
}

// Frames that come late: held up by less than the engine's latency for what a beat step
// starts (40 ms), the start still lands on its beat; held up by more, it enters its loop as
// far in as it is late, still on the grid.
TEST(KitchenTiming, LoopsStartedByLateFramesStillLieOnTheGrid) {
    playOnOneGrid("kitchen-timing-late", {0.03, 0.12, 0.02, 0.2, 0.06, 0.15});
}

}  // namespace
