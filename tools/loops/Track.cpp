/*
 * Adds notes to a track, clamping each velocity into 1..127; a chord adds one note per key.
 */
#include "Track.h"

#include <algorithm>

void Track::note(double beat, int key, int velocity, double length) {
    notes.push_back({beat, key, std::clamp(velocity, 1, 127), length});
}

void Track::chord(double beat, const std::vector<int>& keys, int velocity, double length) {
    for (int key : keys) note(beat, key, velocity, length);
}
