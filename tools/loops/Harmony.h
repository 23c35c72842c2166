#pragma once

#include <array>
#include <vector>

// The one key and progression every loop is written over, so any drum, bass and lead loop fit
// together: G major, one chord a bar for 8 bars (32 beats at 120 bpm),
//   | Gmaj7 | Em7 | Am7 | D7 | Gmaj7 | Em7 | Cmaj7 | D7 |
// a I-vi-ii-V then I-vi-IV-V turnaround that country plays as triads, jazz with its sevenths.
// Every note of every loop stays in the G major scale: the pots start loops on any beat, so two
// loops may meet shifted against each other, and diatonic lines still agree then.
class Harmony {
public:
    static constexpr int bars = 8;
    static constexpr int beatsPerBar = 4;
    static constexpr int beats = bars * beatsPerBar;

    struct Chord {
        int root;                  // pitch class, 0 = C
        std::array<int, 4> tones;  // pitch classes of root, third, fifth and seventh
    };

    static const Chord& chordAt(int bar);  // bar 0..7 (wraps)
    static bool inKey(int key);            // the MIDI key is in G major
    // The MIDI key of pitch class `pitchClass` nearest to `near` (the lower one on a tie).
    static int nearest(int pitchClass, int near);
    // The chord tone `index` (0 root, 1 third, 2 fifth, 3 seventh) of `bar` nearest to `near`.
    static int tone(int bar, int index, int near);
    // Moves `key` (in the key) by `steps` steps of the G major scale, up or down.
    static int step(int key, int steps);
    // A close voicing of the bar's chord: its first `count` tones (root, third, fifth, seventh), each
    // the highest key at or below `top`, from the bottom up.
    static std::vector<int> closeVoicing(int bar, int count, int top);
};
