/*
 * Lists thirteen loops, the drums first, then the bass and then the leads, and maps each loop kind
 * to the RMS level it is mastered to.
 */
#include "LoopCatalog.h"

#include "BassComposer.h"
#include "DrumComposer.h"
#include "LeadComposer.h"

std::vector<Loop> LoopCatalog::all() {
    return {
        DrumComposer::country(),       DrumComposer::funk(),        DrumComposer::hipHop(),
        DrumComposer::jazz(),          BassComposer::country(),     BassComposer::funk(),
        BassComposer::hipHop(),        BassComposer::jazz(),        LeadComposer::funkGuitar(),
        LeadComposer::funkSaxophone(), LeadComposer::hipHopSynth(), LeadComposer::jazzHorn(),
        LeadComposer::countryBanjo(),
    };
}

double LoopCatalog::targetRmsDb(LoopKind kind) {
    switch (kind) {
        case LoopKind::drums: return -27.0;
        case LoopKind::bass: return -26.0;
        case LoopKind::lead: return -26.0;
    }
    // Reached only if `kind` holds a value outside the three enumerators; it then falls back to
    // the bass and lead level.
    return -26.0;
}
