#include "BassComposer.h"

#include "Dice.h"
#include "Harmony.h"

// The scores are laid out a bar to a line, as a musician reads them.
// clang-format off
namespace {

// General MIDI programs.
enum Program { acousticBass = 32, fingeredBass = 33, slapBass = 36, synthBass = 38 };

struct Bassist {
    Track track;
    Dice dice;

    Bassist(int program, std::uint32_t seed) : track(0, 0, program), dice(seed) { track.reverb = 10; }

    void play(int bar, double position, int key, int velocity, double length) {
        track.note(bar * Harmony::beatsPerBar + position, key, velocity + dice.spread(4), length);
    }
    Loop loop(const char* name) { return {name, LoopKind::bass, {track}}; }
};

// The bar's root in the bass's home octave, E1 (28) to D#2 (39).
int rootOf(int bar) { return Harmony::nearest(Harmony::chordAt(bar).root, 33); }

}  // namespace

Loop BassComposer::country() {
    Bassist b(fingeredBass, 0xC0B1u);
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        const int root = bar == 4 ? rootOf(bar) + 12 : rootOf(bar);  // bar 5 lands on the walk's top
        const int fifth = Harmony::tone(bar, 2, root + 4);
        if (bar == 3) {  // D: up through E and F# into G
            b.play(bar, 0.0, root, 104, 0.9);
            b.play(bar, 2.0, Harmony::tone(bar, 2, root - 5), 94, 0.9);
            b.play(bar, 3.0, Harmony::step(root, 1), 92, 0.45);
            b.play(bar, 3.5, Harmony::step(root, 2), 96, 0.45);
            continue;
        }
        if (bar == 7) {  // D: down the scale to the low G at the top of the loop
            for (int beat = 0; beat < 4; ++beat) b.play(bar, beat, Harmony::step(root, -beat), beat == 0 ? 104 : 94, 0.9);
            continue;
        }
        b.play(bar, 0.0, root, 104, 0.9);
        b.play(bar, 2.0, fifth, 94, 0.9);
        if (bar == 1 || bar == 5) b.play(bar, 3.5, Harmony::step(rootOf(bar + 1), -1), 82, 0.45);  // lead into the next root
    }
    return b.loop("Country_Bass");
}

Loop BassComposer::funk() {
    // A one-bar slap figure on root, octave, fifth and seventh, with dead notes between.
    struct Hit { double at; int tone; int octave; int velocity; double length; };  // tone -1: dead note
    const Hit figure[] = {
        {0.0, 0, 0, 116, 0.4}, {0.75, 0, 1, 102, 0.2}, {1.5, -1, 0, 56, 0.1}, {1.75, 0, 0, 96, 0.2},
        {2.5, 2, 0, 100, 0.25}, {2.75, 0, 1, 106, 0.2}, {3.5, 3, 0, 96, 0.2}, {3.75, 2, 0, 90, 0.2},
    };
    Bassist b(slapBass, 0xF0B1u);
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        const int root = rootOf(bar);
        const bool fill = bar == 3 || bar == 7;
        for (const Hit& h : figure) {
            if (fill && h.at >= 2.0) break;
            if (bar % 2 == 1 && h.at >= 3.5) break;  // every other bar answers with its own ending
            const int key = h.tone < 0 ? root : Harmony::tone(bar, h.tone, root + (h.tone == 3 ? 10 : 5)) + 12 * h.octave;
            b.play(bar, h.at, key, h.velocity, h.length);
        }
        if (fill) {  // sixteenths: up the scale to the octave in bar 4, down from it in bar 8
            for (int i = 0; i < 8; ++i)
                b.play(bar, 2.0 + i * 0.25, bar == 3 ? Harmony::step(root, i) : Harmony::step(root + 12, -i), 94 + (i % 2 == 0 ? 8 : 0), 0.2);
        } else if (bar % 2 == 1) {
            b.play(bar, 3.25, root + 12, 104, 0.2);
            b.play(bar, 3.75, Harmony::step(root + 12, -1), 92, 0.2);
        }
    }
    return b.loop("Funk_Bass");
}

Loop BassComposer::hipHop() {
    // Long synth-bass notes that follow the kick, rising to the octave at the end of each half.
    Bassist b(synthBass, 0xB0B1u);
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        const int root = rootOf(bar);
        b.play(bar, 0.0, root, 112, 1.5);
        b.play(bar, 2.5, root, 100, 0.75);
        if (bar == 3) {  // up to the octave
            b.play(bar, 3.25, Harmony::tone(bar, 2, root + 7), 96, 0.25);
            b.play(bar, 3.5, root + 12, 104, 0.45);
        } else if (bar == 7) {  // the octave, then down to the note below the top's G
            const int top = Harmony::nearest(Harmony::chordAt(0).root, root + 5);
            b.play(bar, 3.0, root + 12, 104, 0.25);
            b.play(bar, 3.25, Harmony::step(root + 12, -1), 96, 0.25);
            b.play(bar, 3.5, Harmony::tone(bar, 2, root + 7), 98, 0.25);
            b.play(bar, 3.75, Harmony::step(top, -1), 96, 0.25);
        } else {
            b.play(bar, 3.5, bar % 2 == 0 ? Harmony::tone(bar, 2, root + 7) : root + 12, 92, 0.45);
        }
        if (bar % 2 == 1) b.play(bar, 1.75, root, 84, 0.5);
    }
    return b.loop("HipHop_Bass");
}

Loop BassComposer::jazz() {
    // Walking quarters: the root on 1, chord tones or scale steps on 2 and 3, and on 4 a step next
    // to the coming root from the side the line arrives on.
    Bassist b(acousticBass, 0x1AB1u);
    int previous = rootOf(7);
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        int root = Harmony::nearest(Harmony::chordAt(bar).root, previous);
        if (root > 45) root -= 12;  // stay within the double bass's lower range
        if (root < 28) root += 12;
        const int next = Harmony::nearest(Harmony::chordAt(bar + 1).root, root);
        int second, third;
        switch (bar % 3) {
            case 0:  // up the arpeggio
                second = Harmony::tone(bar, 1, root + 3);
                third = Harmony::tone(bar, 2, root + 7);
                break;
            case 1:  // up the scale
                second = Harmony::step(root, 1);
                third = Harmony::step(root, 2);
                break;
            default:  // up to the seventh, back to the fifth
                second = Harmony::tone(bar, 3, root + 10);
                third = Harmony::tone(bar, 2, root + 7);
                break;
        }
        const int approach = Harmony::step(next, third < next ? -1 : 1);
        const int line[4] = {root, second, third, approach};
        for (int beat = 0; beat < 4; ++beat) b.play(bar, beat, line[beat], beat == 0 ? 100 : 90, 0.95);
        if (bar == 3 || bar == 7) b.play(bar, 2.0 + 2.0 / 3.0, third, 60, 0.3);  // a skip note into beat 4
        previous = approach;
    }
    return b.loop("Jazz_Bass");
}
// clang-format on
