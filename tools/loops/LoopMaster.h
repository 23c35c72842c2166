#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns a rendered loop into the file the instrument plays: the ringing tail folded onto the start,
// the level brought to its target, 16-bit samples, an AIFF file.
class LoopMaster {
public:
    struct Levels {
        double rmsDb;
        double peakDb;
        double gainDb;
    };

    // One loop of `loopFrames` frames from a render whose first frame lies at loop time `firstFrame`:
    // what rings past the end is added back from the start, what starts early (a negative
    // `firstFrame`) into the end, as it sounds when the loop plays again and again. The join from
    // the last frame to the first is then the render's own continuation.
    static std::vector<float> fold(const std::vector<float>& rendered, long firstFrame, long loopFrames, int channels);
    // The gain in dB that brings the samples' RMS to `targetRmsDb`, lowered where needed so that
    // the peak stays at or below `ceilingDb`.
    static double gainDb(const std::vector<float>& samples, double targetRmsDb, double ceilingDb);
    // Rounded to 16 bits after the gain; the levels measured on the rounded samples.
    static std::vector<std::int16_t> toPcm16(const std::vector<float>& samples, double gainDb, Levels& levels);
    // Writes AIFF, 16-bit; through a temporary file, so a failed write leaves no half file.
    static bool writeAiff(const std::string& path, const std::vector<std::int16_t>& samples, int channels,
                          int sampleRate, std::string& error);
};
