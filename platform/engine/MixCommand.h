#pragma once
// One change from the main thread to the mixer, carried through the command ring. Each
// type reads only the fields named beside it, and every one may carry the moment it stands
// for: the mixer applies it at that moment's sample plus a fixed latency, inside the block.
#include <cstdint>

#include "SoundData.h"

namespace engine {

struct MixCommand {
    enum Type : uint8_t {
        Start,          // slot, gen, seq, sound, frequency, paused, loop
        Go,             // slot, gen: a started channel begins to sound
        Stop,           // slot, gen
        Gains,          // slot, gen, volume, pan
        Pause,          // slot, gen, paused
        Frequency,      // slot, gen, frequency
        Loop,           // slot, gen, loop
        Position,       // slot, gen, seq, position
        UnitReset,      // unit
        UnitCutoff,     // unit, cutoff
        UnitResonance,  // unit, resonance
        UnitBypass,     // unit, bypass
        UnitAttach,     // unit, slot, gen
        UnitDetach      // unit
    };
    Type type = Start;
    int64_t at = 0;  // nanoseconds of the steady clock; 0: as soon as the mixer takes it in
    bool paused = false;
    bool loop = false;
    bool bypass = false;
    uint16_t slot = 0;
    uint16_t gen = 0;
    uint16_t unit = 0;
    uint32_t seq = 0;
    uint32_t position = 0;   // PCM sample
    float frequency = 0.0f;  // Hz
    float volume = 0.0f;
    float pan = 0.0f;
    float cutoff = 0.0f;     // Hz
    float resonance = 0.0f;  // Q
    const SoundData* sound = nullptr;
};

}  // namespace engine
