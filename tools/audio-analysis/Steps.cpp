/*
 * Measures clicks as jumps between neighbouring samples, taking the largest over all channels.
 * maxStep, stepRatio and seamStep read the samples directly, and only the seam wraps from the last
 * frame to the first. stepContrast and maxStepContrast go through largestContrast. For each
 * channel it builds the squared steps, with frame 0's step taken from the last frame, and a prefix
 * sum over three copies of them. Each step is then set against the RMS of its 2w neighbours, read
 * from that prefix sum in constant time.
 */
#include "Steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audioanalysis {
namespace {

// Squared steps of one channel, the step into frame f at index f (frame 0's from the last frame).
std::vector<double> squaredSteps(const AudioBuffer& buffer, int channel) {
    std::vector<double> steps(static_cast<size_t>(buffer.frames), 0.0);
    for (long f = 0; f < buffer.frames; ++f) {
        const long previous = f == 0 ? buffer.frames - 1 : f - 1;
        const double d = double(buffer.at(f, channel)) - buffer.at(previous, channel);
        steps[static_cast<size_t>(f)] = d * d;
    }
    return steps;
}

// Sum of steps[f - w .. f + w] without steps[f], wrapping, from a prefix sum of two periods.
double surroundingSum(const std::vector<double>& prefix, long frames, long f, long w) {
    // Adding frames keeps the index non-negative for f < w. With f < frames and 2w + 1 <= frames,
    // the top index f + w + frames + 1 stays within the 3 * frames + 1 entries.
    const long first = f - w + frames;  // shifted into the second period so it stays positive
    return prefix[static_cast<size_t>(first + 2 * w + 1)] - prefix[static_cast<size_t>(first)] -
           (prefix[static_cast<size_t>(f + frames + 1)] - prefix[static_cast<size_t>(f + frames)]);
}

double contrast(double stepSquared, double surrounding, long w) {
    const double localRms = std::sqrt(surrounding / static_cast<double>(2 * w));
    const double step = std::sqrt(stepSquared);
    // A step in silence gives a huge finite ratio instead of a division by zero, and a flat
    // stretch gives 0. For example, a step of 0.5 among neighbours of RMS 0.1 gives 5.
    if (localRms <= 1e-12) return step <= 1e-12 ? 0.0 : 1e12;
    return step / localRms;
}

std::vector<double> wrappedPrefix(const std::vector<double>& steps) {
    const size_t n = steps.size();
    std::vector<double> prefix(3 * n + 1, 0.0);
    for (size_t i = 0; i < 3 * n; ++i) prefix[i + 1] = prefix[i] + steps[i % n];
    return prefix;
}

// The largest contrast of the frames first..last over all channels.
double largestContrast(const AudioBuffer& buffer, long first, long last, long windowFrames) {
    if (buffer.frames < 3) return 0.0;
    // Clamped so the step and its 2w neighbours fit in one period without counting a frame twice;
    // e.g. 100 frames with windowFrames 240 give w = 49.
    const long w = std::max(1L, std::min(windowFrames, (buffer.frames - 1) / 2));
    double best = 0.0;
    for (int c = 0; c < buffer.channels; ++c) {
        const std::vector<double> steps = squaredSteps(buffer, c);
        const std::vector<double> prefix = wrappedPrefix(steps);
        for (long f = first; f <= last; ++f)
            best =
                std::max(best, contrast(steps[static_cast<size_t>(f)], surroundingSum(prefix, buffer.frames, f, w), w));
    }
    return best;
}

// The largest step into the frames [first, last), over all channels.
float largestStepIn(const AudioBuffer& buffer, long first, long last) {
    float best = 0.0f;
    // Starting at 1 keeps f - 1 valid and leaves the seam out. A range reaching past either end is
    // cut off, not wrapped.
    for (long f = std::max(1L, first); f < std::min(last, buffer.frames); ++f)
        for (int c = 0; c < buffer.channels; ++c)
            best = std::max(best, std::fabs(buffer.at(f, c) - buffer.at(f - 1, c)));
    return best;
}

}  // namespace

float maxStep(const AudioBuffer& buffer) { return largestStepIn(buffer, 1, buffer.frames); }

double stepRatio(const AudioBuffer& buffer, double from, double to, double contextSeconds) {
    const long first = std::lround(from * buffer.sampleRate);
    // The + 1 lets the exclusive end include the step into the frame at `to`. At 48000 Hz, from
    // 1.0 and to 1.5 cover frames 48000..72000, and a 0.1 s context reads 43200..47999 and
    // 72001..76800.
    const long last = std::lround(to * buffer.sampleRate) + 1;
    const long context = std::lround(contextSeconds * buffer.sampleRate);
    const double inside = largestStepIn(buffer, first, last);
    const double around =
        std::max(largestStepIn(buffer, first - context, first), largestStepIn(buffer, last, last + context));
    if (around <= 0.0) return inside > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return inside / around;
}

float seamStep(const AudioBuffer& buffer) {
    float best = 0.0f;
    if (buffer.frames < 2) return best;
    for (int c = 0; c < buffer.channels; ++c)
        best = std::max(best, std::fabs(buffer.at(0, c) - buffer.at(buffer.frames - 1, c)));
    return best;
}

double stepContrast(const AudioBuffer& buffer, long frame, long windowFrames) {
    return largestContrast(buffer, frame, frame, windowFrames);
}

double maxStepContrast(const AudioBuffer& buffer, long windowFrames) {
    return largestContrast(buffer, 1, buffer.frames - 1, windowFrames);
}

}  // namespace audioanalysis
