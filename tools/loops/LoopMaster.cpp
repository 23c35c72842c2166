/*
 * Turns rendered float audio into a playable loop file. fold wraps a render onto one loop length,
 * gainDb picks a gain from the loop's RMS and peak, toPcm16 applies that gain and measures the
 * result, and writeAiff stores it through a temporary file and a rename. The functions share no
 * state; each one takes the previous one's output.
 */
#include "LoopMaster.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double rmsOf(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

double peakOf(const std::vector<float>& samples) {
    double peak = 0.0;
    for (float s : samples) peak = std::max(peak, std::fabs(double(s)));
    return peak;
}

// The floor keeps the log finite for silence, which then reads as -240 dB.
double db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

}  // namespace

std::vector<float> LoopMaster::fold(const std::vector<float>& rendered, long firstFrame, long loopFrames,
                                    int channels) {
    std::vector<float> loop(static_cast<size_t>(loopFrames * channels), 0.0f);
    const long frames = static_cast<long>(rendered.size()) / channels;
    for (long f = 0; f < frames; ++f) {
        // Frames are added, not copied, so a tail overlaps the start. With loopFrames 100 and
        // firstFrame -10, render frame 0 lands at 90; a render frame at loop time 105 lands at 5.
        const long at = (((f + firstFrame) % loopFrames) + loopFrames) % loopFrames;
        for (int c = 0; c < channels; ++c)
            loop[static_cast<size_t>(at * channels + c)] += rendered[static_cast<size_t>(f * channels + c)];
    }
    return loop;
}

double LoopMaster::gainDb(const std::vector<float>& samples, double targetRmsDb, double ceilingDb) {
    const double rms = rmsOf(samples), peak = peakOf(samples);
    // Silence keeps unity gain instead of a huge boost toward the target.
    if (rms <= 0.0) return 0.0;
    // For RMS -30 dB with target -26 the RMS asks for +4 dB, but a -4 dB peak under a -1.5 dB
    // ceiling allows only +2.5 dB, so 2.5 wins.
    return std::min(targetRmsDb - db(rms), ceilingDb - db(peak));
}

std::vector<std::int16_t> LoopMaster::toPcm16(const std::vector<float>& samples, double gainDb, Levels& levels) {
    const double gain = std::pow(10.0, gainDb / 20.0);
    std::vector<std::int16_t> pcm(samples.size());
    double sum = 0.0, peak = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Positive full scale is 32767, so a gained value of exactly 1.0 clamps one step short of
        // 32768.
        const double value = std::clamp(std::round(samples[i] * gain * 32768.0), -32768.0, 32767.0);
        pcm[i] = static_cast<std::int16_t>(value);
        sum += value * value;
        peak = std::max(peak, std::fabs(value));
    }
    const double fullScale = 32768.0;
    // Measured on the rounded and clamped values, so the levels reflect what goes into the file.
    levels.rmsDb = db(samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size())) / fullScale);
    levels.peakDb = db(peak / fullScale);
    levels.gainDb = gainDb;
    return pcm;
}

bool LoopMaster::writeAiff(const std::string& path, const std::vector<std::int16_t>& samples, int channels,
                           int sampleRate, std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    const std::string partial = path + ".partial";
    SNDFILE* file = sf_open(partial.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = partial + ": " + sf_strerror(nullptr);
        return false;
    }
    // Any trailing samples that do not fill a whole frame are left out.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels));
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    if (!written) error = partial + ": " + sf_strerror(file);
    sf_close(file);
    // The rename happens only after a complete write. On either failure the partial file is
    // removed, and a write error message is kept in preference to the rename message.
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
        if (written) error = "cannot rename " + partial + " to " + path;
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
