#pragma once
// Test sounds written with libsndfile, and measures over rendered stereo blocks.
#include <string>
#include <vector>

struct ToneFile {
    std::string path;
    int sampleRate = 48000;
    int channels = 1;
    int frames = 48000;
    double hz = 1000.0;  // 0 gives a constant (DC) signal
    double amplitude = 0.5;
    bool aiff = false;
    double hz2 = 0.0;  // a second tone of the same amplitude, added when not 0
};

inline ToneFile tone(int frames, double hz = 1000.0, double amplitude = 0.5, int channels = 1, int sampleRate = 48000) {
    ToneFile t;
    t.frames = frames;
    t.hz = hz;
    t.amplitude = amplitude;
    t.channels = channels;
    t.sampleRate = sampleRate;
    return t;
}

// Writes the tone (float WAV, or 16-bit AIFF when aiff is set) and returns its path.
std::string writeTone(const ToneFile& tone);
// A folder under the working folder, emptied first.
std::string freshFolder(const std::string& name);
// An emptied folder of the running test's own (tests run in parallel processes).
std::string testFolder();

// Channel c (0 left, 1 right) of interleaved stereo frames [from, to).
std::vector<float> channelOf(const std::vector<float>& stereo, int c, size_t from = 0, size_t to = size_t(-1));
double rms(const std::vector<float>& samples);
double peak(const std::vector<float>& samples);
// Largest difference between neighbouring samples.
double largestStep(const std::vector<float>& samples);
double decibels(double ratio);
// Amplitude of the hz component of samples at rate (Goertzel; best over whole cycles).
double amplitudeAt(const std::vector<float>& samples, double hz, int rate);
