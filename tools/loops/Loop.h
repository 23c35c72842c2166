#pragma once

#include <string>
#include <vector>

#include "Track.h"

// The three kinds of loop the menu offers; each kind has its own loudness.
enum class LoopKind { drums, bass, lead };

// One loop file to make: its name in the data folder ("Funk_Bass" becomes "sound/Funk_Bass.aif").
struct Loop {
    std::string name;
    LoopKind kind;
    std::vector<Track> tracks;
};
