#pragma once

#include "Loop.h"

// The five lead loops over the shared progression: funk rhythm guitar, a funk tenor saxophone riff,
// a hip-hop synth melody over a soft pad, a swung jazz trumpet line, country banjo rolls.
class LeadComposer {
public:
    static Loop funkGuitar();
    static Loop funkSaxophone();
    static Loop hipHopSynth();
    static Loop jazzHorn();
    static Loop countryBanjo();
};
