#pragma once

#include <vector>

// One note of a track, in beats from the loop's start.
struct NoteEvent {
    double beat;
    int key;        // MIDI key; on a drum kit the instrument
    int velocity;   // 1..127
    double length;  // beats until the note is released
};

// One instrument of a loop: a General MIDI program (or a kit of bank 128 on the drum channel)
// with its mixer settings and its notes.
class Track {
public:
    static constexpr int drumChannel = 9;

    Track(int channel, int bank, int program) : channel(channel), bank(bank), program(program) {}
    static Track kit(int kitProgram) { return Track(drumChannel, 128, kitProgram); }

    void note(double beat, int key, int velocity, double length);
    // Every note of `chord` at once.
    void chord(double beat, const std::vector<int>& keys, int velocity, double length);

    int channel;
    int bank;
    int program;
    int volume = 100;  // CC 7
    int pan = 64;      // CC 10
    int reverb = 30;   // CC 91
    std::vector<NoteEvent> notes;
};
