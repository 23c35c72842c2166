#include "DrumComposer.h"

#include "Dice.h"
#include "Harmony.h"

// The scores are laid out a bar to a line, as a musician reads them.
// clang-format off
namespace {

// General MIDI percussion keys.
enum Drum {
    kick = 36, sideStick = 37, snare = 38, clap = 39, lowTom = 41, closedHat = 42, floorTom = 43,
    pedalHat = 44, midTom = 45, openHat = 46, highMidTom = 47, highTom = 48, crash = 49, ride = 51,
};

// General MIDI kits of bank 128.
enum Kit { standardKit = 0, roomKit = 8, tr808Kit = 25, jazzKit = 32 };

constexpr double third = 1.0 / 3.0;

// Hits by bar: beat = bar * 4 + position.
struct Drummer {
    Track track;
    Dice dice;

    Drummer(int kit, std::uint32_t seed) : track(Track::kit(kit)), dice(seed) {}

    void hit(int bar, double position, int key, int velocity, double length = 1.0) {
        track.note(bar * Harmony::beatsPerBar + position, key, velocity + dice.spread(5), length);
    }
    // Where the groove gives way to the fill: from `inBar4` in bar 4, `inBar8` in bar 8, else never.
    static double fillFrom(int bar, double inBar4, double inBar8) { return bar == 3 ? inBar4 : bar == 7 ? inBar8 : 4.0; }
    Loop loop(const char* name) { return {name, LoopKind::drums, {track}}; }
};

}  // namespace

Loop DrumComposer::country() {
    // A two-step on the room kit: kick on 1 and 3, snare on 2 and 4, eighth hats with a lilt.
    Drummer d(roomKit, 0xC0A57u);
    d.track.reverb = 20;
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        if (bar == 0 || bar == 4) d.hit(bar, 0.0, crash, 90, 4.0);
        const double fillFrom = Drummer::fillFrom(bar, 3.0, 2.0);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const double at = eighth * 0.5;
            if (at >= fillFrom) break;
            d.hit(bar, at, closedHat, eighth % 2 == 0 ? 78 : 56, 0.25);
        }
        d.hit(bar, 0.0, kick, 104);
        if (2.0 < fillFrom) d.hit(bar, 2.0, kick, 96);
        if (bar % 4 == 1) d.hit(bar, 1.5, kick, 78);  // a pickup into beat 3 every other phrase half
        if (bar % 4 == 2) d.hit(bar, 3.5, kick, 74);
        d.hit(bar, 1.0, snare, 112);
        if (3.0 < fillFrom) d.hit(bar, 3.0, snare, 114);
        if (bar % 2 == 1 && 3.75 < fillFrom) d.hit(bar, 1.75, snare, 42, 0.25);  // ghost before the backbeat
    }
    // Bar 4: four sixteenths of snare growing into bar 5.
    for (int i = 0; i < 4; ++i) d.hit(3, 3.0 + i * 0.25, snare, 70 + i * 12, 0.5);
    // Bar 8: down the toms in sixteenths, two each, back to the top.
    const int toms[4] = {highTom, highMidTom, midTom, floorTom};
    for (int i = 0; i < 8; ++i) d.hit(7, 2.0 + i * 0.25, toms[i / 2], 84 + (i % 2) * 10, 0.5);
    d.hit(7, 2.0, kick, 96);
    return d.loop("Country_Drums");
}

Loop DrumComposer::funk() {
    // Sixteenth hats with accents, a syncopated kick, backbeats with ghost notes around them.
    Drummer d(standardKit, 0xF00Cu);
    d.track.reverb = 15;
    const double kicks[2][4] = {{0.0, 0.75, 2.5, -1.0}, {0.0, 0.5, 1.75, 2.5}};
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        if (bar == 0 || bar == 4) d.hit(bar, 0.0, crash, 96, 4.0);
        const double fillFrom = Drummer::fillFrom(bar, 3.0, 2.0);
        const bool openBar = bar % 2 == 1;  // an open hat on the "and" of 4, choked by the next beat
        for (int s = 0; s < 16; ++s) {
            const double at = s * 0.25;
            if (at >= fillFrom) break;
            if (openBar && s == 14) {
                d.hit(bar, at, openHat, 84, 0.5);
                continue;
            }
            if (openBar && s == 15) continue;
            const int velocity = s % 4 == 0 ? 92 : s % 2 == 0 ? 72 : 46;
            if (bar == 0 && s == 0) continue;  // the crash takes it
            d.hit(bar, at, closedHat, velocity, 0.2);
        }
        for (double at : kicks[bar % 2])
            if (at >= 0.0 && at < fillFrom) d.hit(bar, at, kick, at == 0.0 ? 110 : 96);
        d.hit(bar, 1.0, snare, 116);
        if (3.0 < fillFrom) d.hit(bar, 3.0, snare, 118);
        // Ghost notes: the "a" of 2 and the "e" of 3, moving in the second half of the phrase.
        const double ghosts[2][2] = {{1.75, 2.25}, {1.5, 3.75}};
        for (double at : ghosts[bar / 4])
            if (at < fillFrom) d.hit(bar, at, snare, 38, 0.2);
    }
    for (int i = 0; i < 4; ++i) d.hit(3, 3.0 + i * 0.25, snare, 76 + i * 12, 0.5);
    d.hit(3, 3.0, kick, 100);
    const int fill[8] = {snare, snare, highTom, highTom, midTom, midTom, floorTom, snare};
    for (int i = 0; i < 8; ++i) d.hit(7, 2.0 + i * 0.25, fill[i], 86 + (i % 2) * 12, 0.5);
    d.hit(7, 2.0, kick, 104);
    d.hit(7, 3.5, kick, 100);
    return d.loop("Funk_Drums");
}

Loop DrumComposer::hipHop() {
    // Boom-bap on the 808: long kicks, snare and clap together on 2 and 4, eighth hats that double up.
    Drummer d(tr808Kit, 0xB00Bu);
    d.track.reverb = 20;
    const double kicks[4][3] = {{0.0, 1.75, 2.5}, {0.0, 0.75, 2.5}, {0.0, 1.75, 2.25}, {0.0, 2.5, 3.5}};
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        if (bar == 0 || bar == 4) d.hit(bar, 0.0, crash, 80, 4.0);
        const double fillFrom = Drummer::fillFrom(bar, 3.0, 3.0);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const double at = eighth * 0.5;
            if (at >= fillFrom) break;
            d.hit(bar, at, closedHat, eighth % 2 == 0 ? 84 : 64, 0.2);
            if (bar % 2 == 1 && eighth == 7) d.hit(bar, at + 0.25, closedHat, 56, 0.2);
        }
        for (double at : kicks[bar % 4])
            if (at < fillFrom) d.hit(bar, at, kick, at == 0.0 ? 118 : 104, 1.5);
        for (double backbeat : {1.0, 3.0}) {
            d.hit(bar, backbeat, snare, 110);
            d.hit(bar, backbeat, clap, 96);
        }
    }
    // Bar 4: the hats roll in sixteenths; bar 8: the snare rolls into the top.
    for (int i = 0; i < 4; ++i) d.hit(3, 3.0 + i * 0.25, closedHat, 64 + i * 12, 0.2);
    for (int i = 1; i < 4; ++i) d.hit(7, 3.0 + i * 0.25, snare, 72 + i * 12, 0.5);
    return d.loop("HipHop_Drums");
}

Loop DrumComposer::jazz() {
    // Swing on the jazz kit: the ride's "ding, ding-a ding", hi-hat foot on 2 and 4, a feathered
    // bass drum, snare comping on the triplets.
    Drummer d(jazzKit, 0x1A22u);
    d.track.reverb = 30;
    // Comping hits per bar (positions in the bar, on the swung triplet grid).
    const double comping[8][2] = {{1.0 + 2 * third, -1}, {3.0 + 2 * third, -1}, {2.0 + 2 * third, 0.0 + 2 * third},
                                  {-1, -1},              {1.0 + 2 * third, 3.0 + 2 * third}, {2.0 + 2 * third, -1},
                                  {0.0 + 2 * third, 2.0 + 2 * third}, {-1, -1}};
    for (int bar = 0; bar < Harmony::bars; ++bar) {
        if (bar == 0) d.hit(bar, 0.0, crash, 78, 4.0);
        const double fillFrom = Drummer::fillFrom(bar, 3.0, 2.0);
        for (int beat = 0; beat < 4; ++beat) {
            if (beat >= fillFrom) break;
            if (!(bar == 0 && beat == 0)) d.hit(bar, beat, ride, beat % 2 == 1 ? 92 : 80, 2.0);
            if (beat % 2 == 1) d.hit(bar, beat + 2 * third, ride, 58, 1.0);
            d.hit(bar, beat, kick, 34);  // feathered: felt more than heard
            if (beat % 2 == 1) d.hit(bar, beat, pedalHat, 80, 0.5);
        }
        for (double at : comping[bar])
            if (at >= 0.0 && at < fillFrom) d.hit(bar, at, snare, 56, 0.5);
        if (bar == 1 || bar == 5) d.hit(bar, 3.0 + 2 * third, kick, 70);  // a "bomb" on the last triplet
    }
    // Bar 4: a triplet on the snare; bar 8: triplets from the snare down the toms.
    for (int i = 0; i < 3; ++i) d.hit(3, 3.0 + i * third, snare, 62 + i * 8, 0.5);
    const int fill[6] = {snare, snare, highTom, highTom, floorTom, floorTom};
    for (int i = 0; i < 6; ++i) d.hit(7, 2.0 + i * third, fill[i], 64 + (i % 3) * 8, 0.5);
    d.hit(7, 2.0, pedalHat, 70, 0.5);
    return d.loop("Jazz_Drums");
}
// clang-format on
