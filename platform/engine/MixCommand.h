#pragma once
// One change from the main thread to the mixer, carried through the command ring.
#include <cstdint>

#include "SoundData.h"

namespace engine {

struct MixCommand {
    enum Type : uint8_t {
        Start,          // slot, gen, seq, sound, a = frequency, flag = paused, loop
        Go,             // slot, gen: a started channel begins to sound
        Stop,           // slot, gen
        Gains,          // slot, gen, a = volume, b = pan
        Pause,          // slot, gen, flag = paused
        Frequency,      // slot, gen, a = Hz
        Loop,           // slot, gen, loop
        Position,       // slot, gen, seq, position
        UnitReset,      // unit
        UnitCutoff,     // unit, a = Hz
        UnitResonance,  // unit, a = Q
        UnitBypass,     // unit, flag = bypass
        UnitAttach,     // unit, slot, gen
        UnitDetach      // unit
    };
    Type type = Start;
    bool flag = false;
    bool loop = false;
    uint16_t slot = 0;
    uint16_t gen = 0;
    uint16_t unit = 0;
    uint32_t seq = 0;
    uint32_t position = 0;
    float a = 0.0f;
    float b = 0.0f;
    const SoundData* sound = nullptr;
};

}  // namespace engine
