/*
 * Helpers for the engine tests. writeTone renders a ToneFile into a WAV file of floats or an AIFF
 * file of 16-bit samples with libsndfile. testFolder gives each test an empty folder named after
 * it. The others measure interleaved stereo output: channelOf picks out one side, while rms, peak,
 * largestStep and amplitudeAt measure it. decibels turns a ratio into dB.
 */
#include "toneFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <stdexcept>

std::string writeTone(const ToneFile& tone) {
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    // WAV is written as float, so it keeps the exact values; AIFF is rounded to 16 bits.
    info.format = tone.aiff ? (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(tone.path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + tone.path);
    std::vector<float> samples(size_t(tone.frames) * tone.channels);
    for (int f = 0; f < tone.frames; ++f) {
        // A frequency of zero writes a constant at the amplitude; hz2 adds a second sine at the
        // same amplitude, so peaks can reach twice the amplitude.
        double v =
            tone.hz == 0.0 ? tone.amplitude : tone.amplitude * std::sin(2.0 * M_PI * tone.hz * f / tone.sampleRate);
        if (tone.hz2 != 0.0) v += tone.amplitude * std::sin(2.0 * M_PI * tone.hz2 * f / tone.sampleRate);
        for (int c = 0; c < tone.channels; ++c) samples[size_t(f) * tone.channels + c] = float(v);
    }
    sf_writef_float(file, samples.data(), tone.frames);
    sf_close(file);
    return tone.path;
}

std::string freshFolder(const std::string& name) {
    std::filesystem::path dir = std::filesystem::current_path() / name;
    // Clears files left by an earlier run of the same test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

std::string testFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("test-") + info->test_suite_name() + "." + info->name();
    // Parameterized test names contain '/', which would otherwise create nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    return freshFolder(name);
}

std::vector<float> channelOf(const std::vector<float>& stereo, int c, size_t from, size_t to) {
    // to is clamped to the frame count, and a from at or past it gives an empty result.
    to = std::min(to, stereo.size() / 2);
    std::vector<float> out;
    for (size_t f = from; f < to; ++f) out.push_back(stereo[2 * f + size_t(c)]);
    return out;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

double peak(const std::vector<float>& samples) {
    double top = 0;
    for (float s : samples) top = std::max(top, std::fabs(double(s)));
    return top;
}

double largestStep(const std::vector<float>& samples) {
    double top = 0;
    for (size_t i = 1; i < samples.size(); ++i) top = std::max(top, std::fabs(double(samples[i]) - samples[i - 1]));
    return top;
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Goertzel's recurrence: for a sine of amplitude A over N samples, the result is close to A.
// Example: 4800 samples of a 1 kHz sine at 0.5 give about 0.5 at 1000 Hz and near zero at 500 Hz.
// Empty input gives 0.
double amplitudeAt(const std::vector<float>& samples, double hz, int rate) {
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The max keeps a slightly negative power from rounding out of the square root.
    double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return samples.empty() ? 0.0 : 2.0 * std::sqrt(std::max(0.0, power)) / samples.size();
}
