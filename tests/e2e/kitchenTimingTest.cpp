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

// How far past the beat it counts the frame loop is held up, at the beat that starts each
// timed loop: the bass, the saxophone, the hip-hop drums, the funk and jazz drums that
// replace others, and the bass starting again (0: not held).
using Stalls = std::array<double, 6>;

// A drop and, when the frame loop was held up over the beat after it, the end of the hold.
struct Drop {
    double at;
    double heldUntil;
};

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

    // Each timed drop: the copy is dragged over its pot and let go at a moment of the beat,
    // and the step of the next beat held up by `late`.
    auto dropAt = [&](int kind, int leaf, Point to, double phase, double late) {
        EXPECT_TRUE(hands.dropLoop(kind, leaf, to, false));
        session.waitForPhase(clock, phase);
        EXPECT_TRUE(hands.release());
        const double dropped = session.now();
        return Drop{dropped, late > 0.0 ? session.holdStep(MixSession::beatAfter(dropped, clock), late) : -1.0};
    };
    const Drop bassDrop = dropAt(KitchenMap::kBass, 0, {420, 170}, 0.3, stalls[0]);
    kitchenRun::pause(0.3);
    // Pan half way to stovetop 1: both pots half in view, both at half gain.
    ASSERT_TRUE(hands.drag({{100, 600}, {612, 600}}));
    kitchenRun::pause(0.2);
    const Point pot1 = KitchenMap::pot(1, 0.5), pot0 = KitchenMap::pot(0, 0.5);
    const Drop saxDrop = dropAt(KitchenMap::kLead, 1, KitchenMap::offset(pot1, 120, 0), 0.15, stalls[1]);
    const Drop hipHopDrop = dropAt(KitchenMap::kDrums, 2, KitchenMap::offset(pot1, 30, -56), 0.4, stalls[2]);
    // Newer drum loops in both pots: each replaces the older one at its next beat.
    const Drop funkDrop = dropAt(KitchenMap::kDrums, 1, KitchenMap::offset(pot0, -124, -56), 0.25, stalls[3]);
    const Drop jazzDrop = dropAt(KitchenMap::kDrums, 3, KitchenMap::offset(pot1, 150, 74), 0.35, stalls[4]);
    // Until the bass has reached its end and started again, and two seconds of it are heard.
    const double bassStart = MixSession::beatAfter(bassDrop.at, clock);
    kitchenRun::pause(bassStart + 16.0 - kBeat / 2 - session.now());
    const double bassHeldUntil = stalls[5] > 0.0 ? session.holdStep(bassStart + 16.0, stalls[5]) : -1.0;
    kitchenRun::pause(bassStart + 16.0 + kBeat + 2.2 - session.now());

    const std::optional<AudioBuffer> mix = session.finish();
    ASSERT_TRUE(mix);
    const std::vector<float> heard = mix->mono();
    ASSERT_EQ(mix->sampleRate, rate);

    // Each loop starts at the first beat after it was let go. A start whose step was held up
    // comes in part-way through its first beat: it is placed by a piece of the loop from
    // after the hold, since the loop's first notes are not there to place it (a bass note's
    // waveform alone matches as well a period or two off).
    auto placeStart = [&](const std::vector<float>& loop, double beat, double heldUntil, double from, double to) {
        const double skip = heldUntil > 0.0 ? std::max(0.0, heldUntil + 0.1 - beat) : 0.0;
        return audioanalysis::findStart(heard, loop, rate, from, to, 2.0, kHeard, skip);
    };
    auto startOf = [&](const std::vector<float>& loop, const Drop& drop) {
        const double beat = MixSession::beatAfter(drop.at, clock);
        const double start = placeStart(loop, beat, drop.heldUntil, drop.at - 0.1, drop.at + kBeat + 0.3);
        EXPECT_NEAR(start, beat, kBeat / 4) << "dropped at " << drop.at << " s";
        return start;
    };
    const double bass = startOf(countryBass, bassDrop);
    const double sax = startOf(saxophone, saxDrop);
    const double hipHop = startOf(hipHopDrums, hipHopDrop);
    const double funk = startOf(funkDrums, funkDrop);
    const double jazz = startOf(jazzDrums, jazzDrop);
    // A loop that has reached its end starts again, from its beginning, at a beat.
    const double bassAgain = placeStart(countryBass, bass + 32 * kBeat, bassHeldUntil, bass + 15.9, bass + 17.0);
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

    // A step held up well past the engine's latency comes in when it runs, not at its beat:
    // the loop is silent through the hold and heard after it. This also tells that the hold
    // did keep the step from running before it.
    auto expectEnteredLate = [&](const char* what, const std::vector<float>& loop, double start, double heldUntil) {
        if (heldUntil - start < 0.08) return;
        const double held = MixSession::fit(heard, loop, start + 0.005, heldUntil - start - 0.015, start);
        const double after = MixSession::fit(heard, loop, heldUntil + 0.08, 0.3, start);
        ::testing::Test::RecordProperty(std::string(what) + "_while_held", std::to_string(held));
        ::testing::Test::RecordProperty(std::string(what) + "_after_hold", std::to_string(after));
        EXPECT_LT(held, 0.5 * after) << what << " is heard before the step held up " << (heldUntil - start) * 1000.0
                                     << " ms past its beat ran";
    };
    expectEnteredLate("saxophone", saxophone, sax, saxDrop.heldUntil);
    expectEnteredLate("funk_drums", funkDrums, funk, funkDrop.heldUntil);
    expectEnteredLate("bass_again", countryBass, bassAgain, bassHeldUntil);

    // The replaced loops are heard up to the new loop's start, and not after it. A step held
    // up past its beat stops the old loop when it runs, as the new one comes in: the old one is
    // gone a frame or two after the hold. The drum loops share one kit, so the window ends
    // before the next beat, where another pot's drums strike what the old loop would.
    auto expectReplaced = [&](const char* what, const std::vector<float>& old, double oldStart, double newStart,
                              const Drop& drop) {
        const double gone = std::max(newStart + 0.01, drop.heldUntil + 0.08);
        const double length = std::min(0.4, newStart + kBeat - 0.03 - gone);
        // Up to two beats before: a drum loop's level in the mix varies with the strokes a
        // shorter window holds (0.10 to 0.48 over 0.4 s).
        const double heldFor = std::min(1.0, newStart - oldStart - 0.1);
        const double before = MixSession::fit(heard, old, newStart - 0.05 - heldFor, heldFor, oldStart);
        const double after = MixSession::fit(heard, old, gone, length, oldStart);
        ::testing::Test::RecordProperty(std::string(what) + "_before", std::to_string(before));
        ::testing::Test::RecordProperty(std::string(what) + "_after", std::to_string(after));
        // A window under three other loops tells presence from absence only roughly (absent
        // loops score up to about 0.08), so the test asks for a clear fall at the new loop's
        // start rather than a level before it.
        EXPECT_LT(after, 0.5 * before) << what << ", heard over " << length * 1000.0 << " ms from "
                                       << (gone - newStart) * 1000.0 << " ms after the new loop's start";
    };
    expectReplaced("country_drums", countryDrums, clock, funk, funkDrop);
    expectReplaced("hiphop_drums", hipHopDrums, hipHop, jazz, jazzDrop);
}

TEST(KitchenTiming, LoopsDroppedIntoPotsStartOnTheBeatsOfOneClockAndReplaceOneAnother) {
    playOnOneGrid("kitchen-timing", {0, 0, 0, 0, 0, 0});
}

// Frames that come late: held up by less than the engine's latency for what a beat step
// starts (40 ms), the start still lands on its beat; held up by more, it enters its loop as
// far in as it is late, still on the grid.
TEST(KitchenTiming, LoopsStartedByLateFramesStillLieOnTheGrid) {
    playOnOneGrid("kitchen-timing-late", {0.02, 0.13, 0.01, 0.16, 0.06, 0.15});
}

}  // namespace
