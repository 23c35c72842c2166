/*
 * Maps bar numbers onto a fixed eight-chord table and answers pitch questions against it: bar
 * lookup that wraps, membership in the G major scale, the nearest key of a pitch class, diatonic
 * stepping and close voicings.
 */
#include "Harmony.h"

#include <algorithm>

namespace {

constexpr int C = 0, D = 2, E = 4, Fs = 6, G = 7, A = 9, B = 11;

const Harmony::Chord progression[Harmony::bars] = {
    {G, {G, B, D, Fs}},  // Gmaj7
    {E, {E, G, B, D}},   // Em7
    {A, {A, C, E, G}},   // Am7
    {D, {D, Fs, A, C}},  // D7
    {G, {G, B, D, Fs}},  // Gmaj7
    {E, {E, G, B, D}},   // Em7
    {C, {C, E, G, B}},   // Cmaj7
    {D, {D, Fs, A, C}},  // D7
};

// The second modulo keeps negative keys in 0..11, so -1 gives 11 rather than -1.
int pitchClass(int key) { return ((key % 12) + 12) % 12; }

}  // namespace

const Harmony::Chord& Harmony::chordAt(int bar) { return progression[((bar % bars) + bars) % bars]; }

bool Harmony::inKey(int key) {
    const int pc = pitchClass(key);
    return pc == G || pc == A || pc == B || pc == C || pc == D || pc == E || pc == Fs;
}

int Harmony::nearest(int pc, int near) {
    // The result is the highest key with that pitch class at or below `near`; for pitch class 7
    // near 60, pitchClass(53) is 5, so below is 55, five keys away against seven for 67, so the
    // result is 55.
    const int below = near - pitchClass(near - pc);
    return near - below <= below + 12 - near ? below : below + 12;
}

int Harmony::tone(int bar, int index, int near) {
    return nearest(chordAt(bar).tones[static_cast<size_t>(index & 3)], near);
}

int Harmony::step(int key, int steps) {
    while (steps > 0) {
        // Moves one key at a time until it lands in the scale, so 64 stepped up once skips 65 and
        // gives 66.
        do ++key;
        while (!inKey(key));
        --steps;
    }
    while (steps < 0) {
        do --key;
        while (!inKey(key));
        ++steps;
    }
    return key;
}

std::vector<int> Harmony::closeVoicing(int bar, int count, int top) {
    std::vector<int> keys;
    for (int i = 0; i < count && i < 4; ++i)
        keys.push_back(top - pitchClass(top - chordAt(bar).tones[static_cast<size_t>(i)]));
    std::sort(keys.begin(), keys.end());
    return keys;
}
