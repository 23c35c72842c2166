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
    double windowSeconds = 0.2;  // each window of the recording is placed in the reference
    double hopSeconds = 0.05;
    double minScore = 0.5;             // windows that match worse belong to no part
    int minWindows = 4;                // fewer windows in a row at one place are a chance likeness
    int decimation = 8;                // the search runs at rate / decimation, the refinement at full rate
    double edgeWindowSeconds = 0.005;  // the short windows that place a part's edges
};

// The parts, in time order, of [from, to] (seconds) of a recording (mono) in which the
// reference plays. Offsets are exact to the sample; edges to a few milliseconds (a jump's
// cross-fade is placed at its middle). A part that begins at the reference's start is taken
// to begin exactly there.
std::vector<PlayedPart> followReference(const std::vector<float>& recording, const std::vector<float>& reference,
                                        int rate, double from, double to, const FollowSettings& settings = {});

// The moment, searched in [from, to] (seconds of the recording), at which the recording stops
// playing the reference under `offsetBefore` and goes on under `offsetAfter` (a jump within the
// sound): the split that leaves the most of the first's likeness before it and of the second's
// after it, to a few milliseconds (a short cross-fade is placed at its middle). Near `to` when the
// recording plays under `offsetBefore` throughout, near `from` when under `offsetAfter`.
double findSwitch(const std::vector<float>& recording, const std::vector<float>& reference, int rate, double from,
                  double to, double offsetBefore, double offsetAfter, double windowSeconds = 0.005);

// The moment, searched in [from, to] (seconds), at which the recording begins a linear
// cross-fade of `fadeSeconds` from the reference under `offsetBefore` to it under
// `offsetAfter`: the start of the fade whose model leaves the least of the recording around
// it unexplained, to a few samples. Search a window that findSwitch has placed.
double findJump(const std::vector<float>& recording, const std::vector<float>& reference, int rate, double from,
                double to, double offsetBefore, double offsetAfter, double fadeSeconds);

// The moment the reference starts playing from its beginning, searched in [earliest, latest]
// (seconds of the recording), from its `pieceSeconds` that begin `skipSeconds` in (past a
// beginning that is not heard); negative when it is not found with a correlation of at
// least `minScore`.
double findStart(const std::vector<float>& recording, const std::vector<float>& reference, int rate, double earliest,
                 double latest, double pieceSeconds = 2.0, double minScore = 0.3, double skipSeconds = 0.0);

}  // namespace audioanalysis
