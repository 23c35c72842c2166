// audio-analyze FILE [--bpm BPM] [--grid BEATS] [--follow REFERENCE [--from S] [--to S]]:
// prints one line per figure of a sound file, "name value unit", for people and scripts alike.
// With --follow, also where in FILE the reference sound plays (part_N_start, _end, _offset:
// the recording at t plays the reference at t - offset).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AudioBuffer.h"
#include "Levels.h"
#include "Onsets.h"
#include "Playback.h"
#include "Resample.h"
#include "Spectrum.h"
#include "Steps.h"

using namespace audioanalysis;

namespace {

// Each figure is one line of name, value in %.6g, and unit, so scripts can split it on spaces.
void print(const char* name, double value, const char* unit) { std::printf("%s %.6g %s\n", name, value, unit); }

int usage() {
    std::fprintf(stderr,
                 "usage: audio-analyze FILE [--bpm BPM] [--grid BEATS] [--follow REFERENCE [--from S] [--to S]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string path = argv[1];
    // The huge default for `to` is later cut to the file's duration. A gridBeats of 0.25 means a
    // quarter of a beat.
    double bpm = 0.0, gridBeats = 0.25, from = 0.0, to = 1e9;
    std::string followed;
    // Options come in flag-value pairs. An unknown flag, or a last flag without its value, prints
    // the usage and exits with 2. A repeated flag keeps its last value, and atof turns a
    // non-number into 0.
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--bpm") == 0)
            bpm = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--grid") == 0)
            gridBeats = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--follow") == 0)
            followed = argv[i + 1];
        else if (std::strcmp(argv[i], "--from") == 0)
            from = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--to") == 0)
            to = std::atof(argv[i + 1]);
        else
            return usage();
    }
    std::string error;
    const auto buffer = AudioBuffer::read(path, &error);
    if (!buffer) {
        std::fprintf(stderr, "audio-analyze: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }

    print("frames", double(buffer->frames), "frames");
    print("sample_rate", buffer->sampleRate, "Hz");
    print("channels", buffer->channels, "channels");
    print("duration", buffer->seconds(), "s");
    print("peak", toDb(peak(*buffer)), "dBFS");
    print("rms", toDb(rms(*buffer)), "dBFS");
    print("loudest_400ms_rms", toDb(maxWindowRms(*buffer, 0.4)), "dBFS");
    print("max_step", maxStep(*buffer), "fs");
    print("seam_step", seamStep(*buffer), "fs");
    // Integer division gives about 5 ms on each side, e.g. 240 frames at 48000 Hz.
    const long contrastWindow = buffer->sampleRate / 200;
    // Frame 0's step is the one across the seam, so this compares the loop point with the steps
    // around it at both ends of the file.
    print("seam_step_contrast", stepContrast(*buffer, 0, contrastWindow), "ratio");
    print("max_step_contrast", maxStepContrast(*buffer, contrastWindow), "ratio");

    // One mono mix feeds onset detection, the spectrum and the following of the reference.
    const std::vector<float> mono = buffer->mono();
    const std::vector<double> onsets = detectOnsets(mono, buffer->sampleRate);
    print("onsets", double(onsets.size()), "onsets");
    // Skipped without a tempo. The empty check also keeps the mean from dividing by zero.
    if (bpm > 0.0 && !onsets.empty()) {
        // The grid spacing in seconds: 120 BPM with 0.25 beats gives 0.125 s.
        const double grid = 60.0 / bpm * gridBeats;
        double worst = 0.0, sum = 0.0;
        for (double t : onsets) {
            const double off = offGrid(t, grid);
            worst = std::fmax(worst, off);
            sum += off;
        }
        print("onset_off_grid_max", worst * 1000.0, "ms");
        print("onset_off_grid_mean", sum / double(onsets.size()) * 1000.0, "ms");
    }

    const Spectrum spectrum(mono, buffer->sampleRate);
    print("spectral_centroid", spectrum.centroid(), "Hz");
    print("power_below_200Hz", spectrum.bandFraction(0.0, 200.0), "fraction");
    print("power_200Hz_2kHz", spectrum.bandFraction(200.0, 2000.0), "fraction");
    print("power_2kHz_8kHz", spectrum.bandFraction(2000.0, 8000.0), "fraction");
    // The 1e9 upper edge takes in every frequency above 8 kHz.
    print("power_above_8kHz", spectrum.bandFraction(8000.0, 1e9), "fraction");
    // Sharps are spelt with an s, so the printed names contain no '#'.
    static const char* names[12] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};
    const auto chroma = spectrum.chroma();
    for (int i = 0; i < 12; ++i)
        print((std::string("chroma_") + names[i]).c_str(), chroma[static_cast<size_t>(i)], "fraction");

    if (!followed.empty()) {
        // Read only when --follow was given, reusing the error string from the first read.
        const auto reference = AudioBuffer::read(followed, &error);
        if (!reference) {
            std::fprintf(stderr, "audio-analyze: %s: %s\n", followed.c_str(), error.c_str());
            return 1;
        }
        // Resampled to the recording's rate so the two can be compared sample for sample.
        const std::vector<float> known = resample(reference->mono(), reference->sampleRate, buffer->sampleRate);
        // The search runs from --from to --to, with --to cut to the recording's duration.
        const auto parts = followReference(mono, known, buffer->sampleRate, from, std::fmin(to, buffer->seconds()));
        print("parts", double(parts.size()), "parts");
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string name = "part_" + std::to_string(i) + "_";
            print((name + "start").c_str(), parts[i].start, "s");
            print((name + "end").c_str(), parts[i].end, "s");
            print((name + "offset").c_str(), parts[i].offset, "s");
            print((name + "score").c_str(), parts[i].score, "correlation");
        }
    }
    return 0;
}
