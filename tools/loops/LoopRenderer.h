#pragma once

#include <string>
#include <vector>

#include "Loop.h"

// Plays a loop's notes through fluidsynth offline, with fixed settings so that the same soundfont
// gives the same samples every run. Each render has its own synthesizers, so loops may be rendered
// on several threads at once.
class LoopRenderer {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int bpm = 120;
    static constexpr int channels = 2;

    struct Rendered {
        std::vector<float> samples;  // interleaved stereo
        long firstFrame = 0;         // the loop time of samples[0]: negative when notes start early
    };

    explicit LoopRenderer(std::string soundFont) : soundFont_(std::move(soundFont)) {}

    // The loop's `loopFrames` and the tail that rings on after them until it has died away (at most
    // another `loopFrames`). Every note starts early by its sample's own lead-in, so that it is heard
    // on its beat. Empty samples with `error` set on failure.
    Rendered render(const Loop& loop, long loopFrames, std::string& error) const;

    // The exact frame of a beat, in frames from the loop's start.
    static double exactFrame(double beat) { return beat * 60.0 / bpm * sampleRate; }

private:
    std::string soundFont_;
};
