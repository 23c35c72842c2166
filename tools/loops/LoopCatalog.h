#pragma once

#include <vector>

#include "Loop.h"

// Every loop the instrument's menu offers, in the menu's order, and the loudness of each kind.
class LoopCatalog {
public:
    static std::vector<Loop> all();
    // The RMS each kind is brought to, in dBFS (0 dB = full scale): one loop of each kind in a pot at
    // its loudest (volume 1.5) makes a mix of about -18 dBFS RMS that passes full scale only on the
    // rarest peaks. Drums carry the most of their energy in transients, so their RMS sits lowest.
    static double targetRmsDb(LoopKind kind);
    // No sample of a finished loop rises above this.
    static constexpr double peakCeilingDb = -1.5;
};
