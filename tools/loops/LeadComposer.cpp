#include "LeadComposer.h"

#include <initializer_list>

#include "Dice.h"
#include "Harmony.h"

// The scores are laid out a bar to a line, as a musician reads them.
// clang-format off
namespace {

// General MIDI programs.
enum Program {
    cleanGuitar = 27, mutedGuitar = 28, trumpet = 56, tenorSax = 66, squareLead = 80, warmPad = 89, banjo = 105,
};

constexpr double swung = 2.0 / 3.0;  // the swung eighth after a beat

// A phrase written out note by note: position in its bar, key, length in beats.
struct Line {
    double at;
    int key;
    double length;
};

void playBar(Track& track, Dice& dice, int bar, std::initializer_list<Line> notes, int onBeat, int offBeat) {
    for (const Line& n : notes) {
        const bool onTheBeat = n.at == static_cast<int>(n.at);
        track.note(bar * Harmony::beatsPerBar + n.at, n.key, (onTheBeat ? onBeat : offBeat) + dice.spread(5), n.length);
    }
}

}  // namespace

Loop LeadComposer::funkGuitar() {
    // Sixteenth "chanks": accented clean stabs of the chord over muted scratches; bars 4 and 8
    // break into a single-note lick.
    Track stabs(0, 0, cleanGuitar), scratch(1, 0, mutedGuitar);
    stabs.pan = 44;
    scratch.pan = 44;
    stabs.reverb = 25;
    scratch.reverb = 15;
    Dice dice(0xF06u);
    const int accents[2][6] = {{0, 3, 6, 10, 12, 14}, {2, 4, 7, 10, 13, 15}};
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        const std::vector<int> chord = Harmony::closeVoicing(bar, bar == 3 || bar == 7 ? 4 : 3, 72);
        const bool lick = bar == 3 || bar == 7;
        for (int s = 0; s < 16; ++s) {
            if (lick && s >= 8) break;
            const double beat = bar * 4 + s * 0.25;
            bool accent = false;
            for (int a : accents[bar % 2]) accent = accent || a == s;
            if (accent)
                stabs.chord(beat, chord, (lick ? 92 : 100) + dice.spread(6), 0.15);
            else
                scratch.chord(beat, chord, 44 + dice.spread(6), 0.08);
        }
        if (lick) {  // sixteenths from the chord: winding down from its top in bar 4, up from its bottom in bar 8
            const int direction = bar == 3 ? -1 : 1;
            int key = bar == 3 ? chord.back() : chord.front();
            for (int i = 0; i < 8; ++i) {
                stabs.note(bar * 4 + 2.0 + i * 0.25, key, (i % 2 == 0 ? 104 : 88) + dice.spread(4), 0.2);
                key = Harmony::step(key, i % 3 == 2 ? -direction : direction);
            }
        }
    }
    return {"Funk_Guitar", LoopKind::lead, {stabs, scratch}};
}

Loop LeadComposer::funkSaxophone() {
    // A two-bar riff, answered, restated a third higher, and closed by a run back to the top.
    Track sax(0, 0, tenorSax);
    sax.reverb = 40;
    Dice dice(0x5A8u);
    const int on = 104, off = 92;
    playBar(sax, dice, 0, {{0.0, 67, 0.4}, {0.75, 67, 0.2}, {1.5, 69, 0.25}, {1.75, 71, 0.75}, {3.0, 69, 0.25}, {3.25, 67, 0.25}, {3.5, 64, 0.5}}, on, off);
    playBar(sax, dice, 1, {{0.5, 67, 0.25}, {0.75, 64, 0.5}, {1.5, 62, 0.25}, {1.75, 64, 1.0}, {3.5, 59, 0.25}, {3.75, 62, 0.25}}, on, off);
    playBar(sax, dice, 2, {{0.0, 64, 0.4}, {0.75, 64, 0.2}, {1.5, 67, 0.25}, {1.75, 69, 0.75}, {3.0, 72, 0.25}, {3.25, 69, 0.25}, {3.5, 67, 0.5}}, on, off);
    playBar(sax, dice, 3, {{0.0, 66, 0.5}, {0.75, 69, 0.25}, {1.0, 72, 0.5}, {2.0, 74, 0.25}, {2.25, 72, 0.25}, {2.5, 69, 0.25}, {2.75, 66, 0.25},
                           {3.0, 69, 0.25}, {3.25, 66, 0.25}, {3.5, 64, 0.25}, {3.75, 62, 0.25}}, on, off);
    playBar(sax, dice, 4, {{0.0, 71, 0.4}, {0.75, 71, 0.2}, {1.5, 72, 0.25}, {1.75, 74, 0.75}, {3.0, 72, 0.25}, {3.25, 71, 0.25}, {3.5, 67, 0.5}}, on, off);
    playBar(sax, dice, 5, {{0.5, 67, 0.25}, {0.75, 64, 0.5}, {1.5, 62, 0.25}, {1.75, 64, 1.0}, {3.5, 71, 0.25}, {3.75, 74, 0.25}}, on, off);
    playBar(sax, dice, 6, {{0.0, 76, 0.4}, {0.75, 72, 0.2}, {1.5, 67, 0.25}, {1.75, 72, 0.75}, {3.0, 71, 0.25}, {3.25, 69, 0.25}, {3.5, 67, 0.5}}, on, off);
    playBar(sax, dice, 7, {{0.0, 69, 0.5}, {0.5, 66, 0.25}, {0.75, 69, 0.25}, {1.0, 74, 0.75}, {2.0, 72, 0.25}, {2.25, 69, 0.25}, {2.5, 66, 0.25},
                           {2.75, 64, 0.25}, {3.0, 62, 0.5}, {3.5, 66, 0.25}, {3.75, 69, 0.25}}, on, off);
    return {"Funk_Saxophone", LoopKind::lead, {sax}};
}

Loop LeadComposer::hipHopSynth() {
    // A sparse square-wave melody high over a warm pad that holds each bar's chord.
    Track lead(0, 0, squareLead), pad(1, 0, warmPad);
    lead.reverb = 50;
    pad.reverb = 60;
    lead.pan = 76;
    pad.volume = 70;
    Dice dice(0xB5Eu);
    for (int bar = 0; bar < Harmony::bars; ++bar) pad.chord(bar * 4.0, Harmony::closeVoicing(bar, 4, 67), 56 + dice.spread(3), 3.9);
    const int on = 96, off = 86;
    playBar(lead, dice, 0, {{0.0, 83, 1.5}, {1.5, 81, 0.5}, {2.0, 79, 1.0}, {3.5, 74, 0.5}}, on, off);
    playBar(lead, dice, 1, {{0.0, 76, 2.0}, {2.5, 74, 0.5}, {3.0, 71, 1.0}}, on, off);
    playBar(lead, dice, 2, {{0.0, 76, 1.5}, {1.5, 72, 0.5}, {2.0, 76, 0.5}, {2.5, 79, 1.5}}, on, off);
    playBar(lead, dice, 3, {{0.0, 78, 1.0}, {1.0, 76, 0.5}, {1.5, 74, 0.5}, {2.0, 72, 0.5}, {2.5, 74, 0.5}, {3.0, 78, 0.5}, {3.5, 81, 0.5}}, on, off);
    playBar(lead, dice, 4, {{0.0, 83, 1.5}, {1.5, 81, 0.5}, {2.0, 79, 1.0}, {3.5, 83, 0.5}}, on, off);
    playBar(lead, dice, 5, {{0.0, 86, 1.5}, {1.5, 83, 0.5}, {2.0, 79, 1.0}, {3.0, 76, 1.0}}, on, off);
    playBar(lead, dice, 6, {{0.0, 76, 1.0}, {1.0, 79, 0.5}, {1.5, 76, 0.5}, {2.0, 72, 1.5}, {3.5, 71, 0.5}}, on, off);
    playBar(lead, dice, 7, {{0.0, 74, 1.0}, {1.0, 78, 1.0}, {2.0, 81, 1.0}, {3.0, 78, 0.5}, {3.5, 79, 0.5}}, on, off);
    return {"HipHop_Synth", LoopKind::lead, {lead, pad}};
}

Loop LeadComposer::jazzHorn() {
    // A swung trumpet line in phrases of two bars with room to breathe between them.
    Track horn(0, 0, trumpet);
    horn.reverb = 50;
    Dice dice(0x1A77u);
    const double s = swung;
    const int on = 92, off = 80;
    playBar(horn, dice, 0, {{1.0, 74, 0.6}, {1.0 + s, 76, 0.3}, {2.0, 74, 0.6}, {2.0 + s, 71, 0.3}, {3.0, 69, 0.6}, {3.0 + s, 67, 0.3}}, on, off);
    playBar(horn, dice, 1, {{0.0, 71, 1.5}, {2.0 + s, 67, 0.3}, {3.0, 69, 0.6}, {3.0 + s, 71, 0.3}}, on, off);
    playBar(horn, dice, 2, {{0.0, 72, 0.6}, {s, 76, 0.3}, {1.0, 79, 0.9}, {2.0, 76, 0.6}, {2.0 + s, 72, 0.3}, {3.0, 69, 1.0}}, on, off);
    playBar(horn, dice, 3, {{1.0, 69, 0.3}, {1.0 + 1.0 / 3.0, 71, 0.3}, {1.0 + s, 72, 0.3}, {2.0, 74, 0.6}, {2.0 + s, 78, 0.3}, {3.0, 76, 0.6}, {3.0 + s, 72, 0.3}}, on, off);
    playBar(horn, dice, 4, {{0.0, 71, 1.0}, {1.0 + s, 74, 0.3}, {2.0, 79, 1.5}, {3.0 + s, 78, 0.3}}, on, off);
    playBar(horn, dice, 5, {{0.0, 76, 0.6}, {s, 74, 0.3}, {1.0, 71, 0.6}, {1.0 + s, 67, 0.3}, {2.0, 71, 0.6}, {2.0 + s, 74, 0.3}, {3.0, 76, 1.0}}, on, off);
    playBar(horn, dice, 6, {{0.0, 76, 0.6}, {s, 79, 0.3}, {1.0, 76, 0.6}, {1.0 + s, 72, 0.3}, {2.0, 71, 1.0}, {3.0, 69, 0.6}, {3.0 + s, 67, 0.3}}, on, off);
    playBar(horn, dice, 7, {{0.0, 66, 0.6}, {s, 69, 0.3}, {1.0, 72, 0.6}, {1.0 + s, 76, 0.3}, {2.0, 74, 0.3}, {2.0 + 1.0 / 3.0, 76, 0.3},
                            {2.0 + s, 74, 0.3}, {3.0, 72, 0.6}, {3.0 + s, 69, 0.3}}, on, off);
    return {"Jazz_Horn", LoopKind::lead, {horn}};
}

Loop LeadComposer::countryBanjo() {
    // Three-finger rolls in sixteenths on an open-G banjo (strings 1..5: D4 B3 G3 D3 and the high g
    // drone), left-hand shapes following the chords; bars 4 and 8 turn the roll round, and bar 8
    // ends on a lick that leads back to G.
    Track banjoTrack(0, 0, banjo);
    banjoTrack.pan = 84;
    banjoTrack.reverb = 30;
    Dice dice(0xBA7u);
    // Fretted strings 1..4 per bar; string 5 is always the open g.
    const int shapes[Harmony::bars][4] = {
        {62, 59, 55, 50},  // G
        {62, 59, 55, 52},  // Em7
        {64, 60, 57, 52},  // Am
        {66, 62, 57, 50},  // D
        {62, 59, 55, 50},  // G
        {62, 59, 55, 52},  // Em7
        {64, 60, 55, 52},  // C
        {66, 60, 57, 50},  // D7
    };
    const int forward[8] = {3, 2, 5, 1, 3, 2, 5, 1};
    const int alternating[8] = {3, 2, 5, 1, 4, 2, 5, 1};
    const int forwardReverse[8] = {3, 2, 1, 5, 1, 2, 3, 1};
    const int lick[8] = {57, 59, 62, 67, 60, 57, 54, 50};
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        const bool turn = bar == 3 || bar == 7;
        for (int half = 0; half < 2; ++half) {
            const int* roll = turn ? forwardReverse : half == 0 ? forward : alternating;
            for (int i = 0; i < 8; ++i) {
                const int string = roll[i];
                const int key = bar == 7 && half == 1 ? lick[i] : string == 5 ? 67 : shapes[bar][string - 1];
                const double beat = bar * 4 + half * 2 + i * 0.25;
                banjoTrack.note(beat, key, (i % 4 == 0 ? 98 : i % 2 == 0 ? 84 : 76) + dice.spread(5), 0.5);
            }
        }
    }
    return {"Country_Banjo", LoopKind::lead, {banjoTrack}};
}
// clang-format on
