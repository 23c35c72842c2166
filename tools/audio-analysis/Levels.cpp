/*
 * Level measures over an audio buffer. Peak and RMS read its flat sample list; the other measures
 * go frame by frame through at(frame, channel), summing squares over all channels: a sliding
 * loudest window, a stepped search for the first quiet window, and the longest run of frames below
 * a level. toDb and fromDb convert between linear amplitude and decibels.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audioanalysis {

float peak(const AudioBuffer& buffer) {
    float p = 0.0f;
    for (float s : buffer.samples) p = std::max(p, std::fabs(s));
    return p;
}

double rms(const AudioBuffer& buffer) {
    if (buffer.samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : buffer.samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(buffer.samples.size()));
}

double maxWindowRms(const AudioBuffer& buffer, double windowSeconds) {
    const long window = std::max(1L, std::lround(windowSeconds * buffer.sampleRate));
    // A buffer shorter than one window, or with no channels, falls back to the RMS of the whole
    // buffer.
    if (buffer.frames < window || buffer.channels <= 0) return rms(buffer);
    std::vector<double> frameEnergy(static_cast<size_t>(buffer.frames), 0.0);
    for (long f = 0; f < buffer.frames; ++f)
        for (int c = 0; c < buffer.channels; ++c)
            frameEnergy[static_cast<size_t>(f)] += double(buffer.at(f, c)) * buffer.at(f, c);
    // sum holds the last `window` frames' energy, and best is taken only once a whole window is
    // in. With a window of 3, at f = 2 the sum covers frames 0..2; at f = 3 frame 0 is subtracted.
    double sum = 0.0, best = 0.0;
    for (long f = 0; f < buffer.frames; ++f) {
        sum += frameEnergy[static_cast<size_t>(f)];
        if (f >= window) sum -= frameEnergy[static_cast<size_t>(f - window)];
        if (f >= window - 1) best = std::max(best, sum);
    }
    // The mean is over window × channels samples; the max with 0 keeps rounding left over from the
    // subtractions out of sqrt.
    return std::sqrt(std::max(0.0, best) / static_cast<double>(window * buffer.channels));
}

double firstQuietWindow(const AudioBuffer& buffer, double from, double to, double windowSeconds, double level) {
    const long window = std::max(1L, std::lround(windowSeconds * buffer.sampleRate));
    // At 48000 Hz, a 0.05 s window is 2400 frames and the hop is 240.
    const long hop = std::max(1L, window / 10);
    // The last start leaves a whole window inside the buffer; if the buffer is shorter than a
    // window, last is negative, the loop does not run and -1 is returned.
    const long last = std::min(std::lround(to * buffer.sampleRate), buffer.frames - window);
    for (long f = std::max(0L, std::lround(from * buffer.sampleRate)); f <= last; f += hop) {
        double sum = 0.0;
        for (long i = f; i < f + window; ++i)
            for (int c = 0; c < buffer.channels; ++c) sum += double(buffer.at(i, c)) * buffer.at(i, c);
        if (std::sqrt(sum / double(window * buffer.channels)) < level) return double(f) / buffer.sampleRate;
    }
    return -1.0;
}

double longestSilence(const AudioBuffer& buffer, float level) {
    long run = 0, longest = 0;
    for (long f = 0; f < buffer.frames; ++f) {
        bool silent = true;
        // A frame is silent only when every channel is below level.
        for (int c = 0; c < buffer.channels; ++c) silent = silent && std::fabs(buffer.at(f, c)) < level;
        run = silent ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // A non-positive sample rate gives 0.
    return buffer.sampleRate > 0 ? double(longest) / buffer.sampleRate : 0.0;
}

double toDb(double linear) {
    // 0.5 gives about -6.02 dB; zero and negative inputs give -inf.
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace audioanalysis
