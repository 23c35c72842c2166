/*
 * Reads any file libsndfile accepts into interleaved floats, and derives mono and time-sliced
 * buffers from a buffer. Every path sets frames from the number of samples actually present, so
 * at(f, c) stays inside samples.
 */
#include "AudioBuffer.h"

#include <sndfile.h>

#include <algorithm>

namespace audioanalysis {

std::vector<float> AudioBuffer::mono() const {
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    // With zero or negative channels the result is frames zeros and no division happens.
    if (channels <= 0) return out;
    for (long f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += at(f, c);
        out[static_cast<size_t>(f)] = sum / static_cast<float>(channels);
    }
    return out;
}

AudioBuffer AudioBuffer::slice(double from, double to) const {
    // Seconds are multiplied by the rate and truncated: 0.5 s at 44100 gives frame 22050. last is
    // clamped to at least first, so a reversed range gives an empty slice.
    const long first = std::clamp(static_cast<long>(from * sampleRate), 0L, frames);
    const long last = std::clamp(static_cast<long>(to * sampleRate), first, frames);
    std::vector<float> part(samples.begin() + first * channels, samples.begin() + last * channels);
    AudioBuffer out = fromInterleaved(std::move(part), channels, sampleRate);
    // fromInterleaved leaves format at 0, so the source file's format is copied over.
    out.format = format;
    return out;
}

AudioBuffer AudioBuffer::fromInterleaved(std::vector<float> samples, int channels, int sampleRate) {
    AudioBuffer buffer;
    buffer.sampleRate = sampleRate;
    buffer.channels = channels;
    // Leftover samples that do not make a whole frame are not counted: 5 samples with 2 channels
    // give 2 frames.
    buffer.frames = channels > 0 ? static_cast<long>(samples.size() / static_cast<size_t>(channels)) : 0;
    buffer.samples = std::move(samples);
    return buffer;
}

std::optional<AudioBuffer> AudioBuffer::read(const std::string& path, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // A null handle asks libsndfile for the error of the last failed open.
        if (error) *error = sf_strerror(nullptr);
        return std::nullopt;
    }
    AudioBuffer buffer;
    buffer.sampleRate = info.samplerate;
    buffer.channels = info.channels;
    buffer.format = info.format;
    buffer.samples.resize(static_cast<size_t>(info.frames * info.channels));
    // sf_readf_float may return fewer frames than the header claimed, so the second resize trims
    // samples to what was actually read.
    buffer.frames = static_cast<long>(sf_readf_float(file, buffer.samples.data(), info.frames));
    buffer.samples.resize(static_cast<size_t>(buffer.frames * buffer.channels));
    sf_close(file);
    return buffer;
}

}  // namespace audioanalysis
