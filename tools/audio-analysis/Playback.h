#pragma once

#include <vector>

namespace audioanalysis {

// Where a known sound (a loop file at the recording's rate) plays in a recording: the
// recording, between `start` and `end` (seconds), plays the reference at t - `offset`.
// A jump within the sound ends one part and starts the next at the moment of the jump.
struct PlayedPart {
    double start = 0.0;
    double end = 0.0;
    double offset = 0.0;
    double score = 0.0;  // the mean correlation of the part's windows
    // The reference time playing at the part's start and just before its end.
    double firstPosition() const { return start - offset; }
    double lastPosition() const { return end - offset; }
};

struct FollowSettings {
    double windowSeconds = 0.2;   // each window of the recording is placed in the reference
    double hopSeconds = 0.05;
    double minScore = 0.5;        // windows that match worse belong to no part
    int minWindows = 4;           // fewer windows in a row at one place are a chance likeness
    int decimation = 8;           // the search runs at rate / decimation, the refinement at full rate
    double edgeWindowSeconds = 0.005;  // the short windows that place a part's edges
};

// The parts, in time order, of [from, to] (seconds) of a recording (mono) in which the
// reference plays. Offsets are exact to the sample; edges to a few milliseconds (a jump's
// cross-fade is placed at its middle). A part that begins at the reference's start is taken
// to begin exactly there.
std::vector<PlayedPart> followReference(const std::vector<float>& recording, const std::vector<float>& reference,
                                        int rate, double from, double to, const FollowSettings& settings = {});

// The moment the reference starts playing from its beginning, searched in [earliest, latest]
// (seconds of the recording), from its first `pieceSeconds`; negative when it is not found
// with a correlation of at least `minScore`.
double findStart(const std::vector<float>& recording, const std::vector<float>& reference, int rate, double earliest,
                 double latest, double pieceSeconds = 2.0, double minScore = 0.3);

}  // namespace audioanalysis
