#pragma once

#include "Loop.h"

// The four drum loops, each a 32-beat phrase on its own General MIDI kit: a groove that varies from
// bar to bar, a short fill closing bar 4 and a longer one closing bar 8, a crash opening bars 1 and 5.
// Every hit lies on the beat grid (sixteenths; swung triplets for jazz); only velocities vary.
class DrumComposer {
public:
    static Loop country();
    static Loop funk();
    static Loop hipHop();
    static Loop jazz();
};
