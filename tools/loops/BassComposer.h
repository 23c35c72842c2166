#pragma once

#include "Loop.h"

// The four bass loops over the shared progression: country root-fifth with walks into bars 5 and 1,
// a slapped sixteenth funk riff, a hip-hop synth bass locked to the kick, a jazz walking line.
class BassComposer {
public:
    static Loop country();
    static Loop funk();
    static Loop hipHop();
    static Loop jazz();
};
