#pragma once

#include <optional>
#include <string>
#include <vector>

namespace audioanalysis {

// Interleaved float samples in -1..1 with the facts of the file they came from.
struct AudioBuffer {
    int sampleRate = 44100;
    int channels = 2;
    long frames = 0;
    int format = 0;  // libsndfile's SF_FORMAT_* of the file read, 0 for a buffer made in memory
    std::vector<float> samples;

    float at(long frame, int channel) const { return samples[static_cast<size_t>(frame * channels + channel)]; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
    // The channels averaged into one.
    std::vector<float> mono() const;
    // The frames between two moments (seconds), clamped to the buffer.
    AudioBuffer slice(double from, double to) const;

    static AudioBuffer fromInterleaved(std::vector<float> samples, int channels, int sampleRate);
    // Any file libsndfile reads (WAV, AIFF, ...); empty with `error` filled when it can't.
    static std::optional<AudioBuffer> read(const std::string& path, std::string* error = nullptr);
};

}  // namespace audioanalysis
