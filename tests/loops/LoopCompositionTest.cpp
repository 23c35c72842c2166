/*
 * Checks the note data that LoopCatalog::all() gives, before any audio exists: the thirteen loops'
 * order and kinds, every note's range, the drums' channel and grid, pitched notes against
 * Harmony's key, basses on each chord's root, and how much the bars vary. The helpers onGrid and
 * barOf only read the notes they are given, and each test walks every loop, or every loop of one
 * kind, on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "Harmony.h"
#include "LoopCatalog.h"

namespace {

// Divides by the grid and checks the distance to the nearest whole number, with 1e-9 absorbing the
// rounding of thirds: beat 2/3 on a grid of 1/3 gives 2.0 and passes, while beat 0.5 gives 1.5 and
// fails.
bool onGrid(double beat, double grid) { return std::fabs(beat / grid - std::round(beat / grid)) < 1e-9; }

TEST(LoopComposition, OffersTheMenusThirteenLoopsInOrder) {
    const char* names[] = {"Country_Drums", "Funk_Drums",  "HipHop_Drums", "Jazz_Drums",  "Country_Bass",
                           "Funk_Bass",     "HipHop_Bass", "Jazz_Bass",    "Funk_Guitar", "Funk_Saxophone",
                           "HipHop_Synth",  "Jazz_Horn",   "Country_Banjo"};
    const std::vector<Loop> loops = LoopCatalog::all();
    ASSERT_EQ(loops.size(), 13u);
    for (size_t i = 0; i < loops.size(); ++i) {
        EXPECT_EQ(loops[i].name, names[i]);
        // The catalog's first four loops must be drums, the next four basses and the last five
        // leads; for example, index 8 (Funk_Guitar) expects lead.
        const LoopKind kind = i < 4 ? LoopKind::drums : i < 8 ? LoopKind::bass : LoopKind::lead;
        EXPECT_EQ(loops[i].kind, kind) << names[i];
    }
}

TEST(LoopComposition, EveryNoteStartsWithinThe32BeatsAndIsPlayable) {
    for (const Loop& loop : LoopCatalog::all())
        for (const Track& track : loop.tracks) {
            EXPECT_FALSE(track.notes.empty()) << loop.name;
            for (const NoteEvent& n : track.notes) {
                EXPECT_GE(n.beat, 0.0) << loop.name;
                EXPECT_LT(n.beat, Harmony::beats) << loop.name;
                EXPECT_GT(n.length, 0.0) << loop.name;
                EXPECT_GE(n.velocity, 1) << loop.name;
                EXPECT_LE(n.velocity, 127) << loop.name;
                EXPECT_GE(n.key, 0) << loop.name;
                EXPECT_LE(n.key, 127) << loop.name;
            }
        }
}

TEST(LoopComposition, DrumsPlayAKitOnTheDrumChannelOnTheirGrid) {
    for (const Loop& loop : LoopCatalog::all()) {
        if (loop.kind != LoopKind::drums) continue;
        // Jazz_Drums is the only loop checked against thirds of a beat; every other drum loop must
        // land on sixteenths, 0.25 of a beat.
        const double grid = loop.name == "Jazz_Drums" ? 1.0 / 3.0 : 0.25;
        for (const Track& track : loop.tracks) {
            EXPECT_EQ(track.channel, Track::drumChannel) << loop.name;
            EXPECT_EQ(track.bank, 128) << loop.name;
            for (const NoteEvent& n : track.notes)
                EXPECT_TRUE(onGrid(n.beat, grid)) << loop.name << " at beat " << n.beat;
        }
    }
}

TEST(LoopComposition, PitchedLoopsStayInTheKey) {
    for (const Loop& loop : LoopCatalog::all()) {
        if (loop.kind == LoopKind::drums) continue;
        for (const Track& track : loop.tracks) {
            EXPECT_NE(track.channel, Track::drumChannel) << loop.name;
            for (const NoteEvent& n : track.notes)
                EXPECT_TRUE(Harmony::inKey(n.key)) << loop.name << " key " << n.key << " at beat " << n.beat;
        }
    }
}

TEST(LoopComposition, BassesStartEachBarOnItsChordsRoot) {
    for (const Loop& loop : LoopCatalog::all()) {
        if (loop.kind != LoopKind::bass) continue;
        for (int bar = 0; bar < Harmony::bars; ++bar) {
            // A bar passes only if at least one note in the first track starts exactly on its
            // downbeat, and every such note must be the root.
            bool found = false;
            for (const NoteEvent& n : loop.tracks[0].notes)
                if (n.beat == bar * Harmony::beatsPerBar) {
                    found = true;
                    // Taking the key modulo 12 ignores the octave: key 43 gives 7 and matches bar
                    // 1's G.
                    EXPECT_EQ(n.key % 12, Harmony::chordAt(bar).root) << loop.name << " bar " << bar + 1;
                }
            EXPECT_TRUE(found) << loop.name << " bar " << bar + 1;
        }
    }
}

// A bar's notes relative to its start, to tell whether bars repeat.
std::multiset<std::tuple<double, int, int>> barOf(const Loop& loop, int bar) {
    // Holds each note as its offset into the bar, its key and its track index, leaving velocity
    // and length out. The multiset keeps doubled notes, so two identical hits differ from one.
    std::multiset<std::tuple<double, int, int>> notes;
    for (size_t t = 0; t < loop.tracks.size(); ++t)
        for (const NoteEvent& n : loop.tracks[t].notes)
            if (n.beat >= bar * 4 && n.beat < bar * 4 + 4) notes.insert({n.beat - bar * 4, n.key, int(t)});
    return notes;
}

TEST(LoopComposition, PhrasesVaryAndCloseWithFillsInBars4And8) {
    for (const Loop& loop : LoopCatalog::all()) {
        // Collects the eight bars as sets, so bars with the same notes collapse into one entry,
        // and at least four different bars must remain.
        std::set<std::multiset<std::tuple<double, int, int>>> distinct;
        for (int bar = 0; bar < Harmony::bars; ++bar) distinct.insert(barOf(loop, bar));
        EXPECT_GE(distinct.size(), 4u) << loop.name << " repeats too few bars";
        // Bars 4 and 8 end the two halves: each differs from the bar that opens its half, and from each other.
        EXPECT_NE(barOf(loop, 3), barOf(loop, 0)) << loop.name;
        EXPECT_NE(barOf(loop, 7), barOf(loop, 4)) << loop.name;
        EXPECT_NE(barOf(loop, 7), barOf(loop, 3)) << loop.name;
    }
}

}  // namespace
