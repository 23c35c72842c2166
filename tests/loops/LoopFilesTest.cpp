/*
 * Checks the rendered loop files on disk: their format and length, sound in each bar, level
 * against their kind's target, the seam at the loop point, their spectrum, and the key for pitched
 * loops. It also checks that the drums' onsets fall on their grid and that running the render tool
 * again gives identical bytes. Three parameterised suites share one cache of decoded audio: every
 * file, drums only, and pitched only. The byte-for-byte test reads the files itself rather than
 * through the cache.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

#include "AudioBuffer.h"
#include "Levels.h"
#include "LoopFiles.h"
#include "Onsets.h"
#include "Spectrum.h"
#include "Steps.h"

using namespace audioanalysis;

namespace {

// 32 beats of 0.5 s each make 16 s, and 16 × 44100 = 705600 frames.
constexpr long loopFrames = 705600;  // 32 beats at 120 bpm, 44.1 kHz
constexpr double beatSeconds = 0.5;

// Decodes each file once per test run and keeps it in a static map keyed by name. A file that
// fails to read adds one failure and stores an empty buffer, so later tests on that file fail
// their own checks instead of reading it again.
const AudioBuffer& loaded(const LoopFile& file) {
    static std::map<std::string, AudioBuffer> cache;
    auto it = cache.find(file.name);
    if (it == cache.end()) {
        std::string error;
        auto buffer = AudioBuffer::read(file.path(), &error);
        if (!buffer) ADD_FAILURE() << file.path() << ": " << error;
        it = cache.emplace(file.name, buffer ? std::move(*buffer) : AudioBuffer{}).first;
    }
    return it->second;
}

class LoopFileTest : public testing::TestWithParam<LoopFile> {
protected:
    const AudioBuffer& audio() { return loaded(GetParam()); }
};

TEST_P(LoopFileTest, IsAiff16BitStereoOf32BeatsAt120Bpm) {
    const AudioBuffer& b = audio();
    EXPECT_EQ(b.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
    EXPECT_EQ(b.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ(b.sampleRate, 44100);
    EXPECT_EQ(b.channels, 2);
    EXPECT_EQ(b.frames, loopFrames);
}

TEST_P(LoopFileTest, SoundsInEveryBar) {
    const AudioBuffer& b = audio();
    ASSERT_EQ(b.frames, loopFrames);
    // 705600 / 8 = 88200 frames, which is 4 beats or 2 s.
    const long barFrames = loopFrames / 8;
    for (int bar = 0; bar < 8; ++bar) {
        // The samples are interleaved, so a bar's first sample sits at frame offset times channel
        // count.
        const auto first = b.samples.begin() + bar * barFrames * b.channels;
        const AudioBuffer part =
            AudioBuffer::fromInterleaved(std::vector<float>(first, first + barFrames * b.channels), 2, 44100);
        EXPECT_GT(toDb(rms(part)), -40.0) << "bar " << bar + 1;
    }
}

TEST_P(LoopFileTest, LevelsMatchItsKind) {
    const AudioBuffer& b = audio();
    // For example, drums mastered to -27 dBFS must measure between -30 and -24.
    EXPECT_LT(toDb(peak(b)), -1.0);
    EXPECT_NEAR(toDb(rms(b)), targetRmsDb(GetParam().kind), 3.0);
}

TEST_P(LoopFileTest, JoinsItsStartWithoutAClick) {
    const AudioBuffer& b = audio();
    // No step at the seam larger than the loop makes anywhere else, in size or against its
    // surroundings (a 5 ms window either side).
    EXPECT_LE(seamStep(b), maxStep(b));
    EXPECT_LE(stepContrast(b, 0, 220), maxStepContrast(b, 220));
}

TEST_P(LoopFileTest, SpectrumFitsItsPart) {
    // The spectrum is taken from a mono mix of both channels.
    const Spectrum s(audio().mono(), 44100);
    switch (GetParam().kind) {
        case LoopFile::drums:  // a kick's body and the cymbals' sizzle
            EXPECT_GT(s.bandFraction(0, 200), 0.2);
            EXPECT_GT(s.bandFraction(2000, 22050), 0.08);
            break;
        case LoopFile::bass:
            EXPECT_GT(s.bandFraction(0, 400), 0.85);
            EXPECT_LT(s.centroid(), 400.0);
            break;
        case LoopFile::lead:
            EXPECT_GT(s.bandFraction(200, 8000), 0.9);
            EXPECT_GT(s.centroid(), 500.0);
            EXPECT_LT(s.centroid(), 3000.0);
            break;
    }
}

// The name generator turns each file's name into its test name, for example
// Loops/LoopFileTest.LevelsMatchItsKind/Jazz_Bass.
INSTANTIATE_TEST_SUITE_P(Loops, LoopFileTest, testing::ValuesIn(loopFiles()),
                         [](const testing::TestParamInfo<LoopFile>& info) { return info.param.name; });

class DrumLoopTest : public LoopFileTest {};

TEST_P(DrumLoopTest, HitsFallOnTheBeatGrid) {
    const AudioBuffer& b = audio();
    ASSERT_EQ(b.frames, loopFrames);
    OnsetSettings settings;
    settings.periodic = true;
    settings.refractorySeconds = 0.1;  // under a sixteenth; skips the reverb's first echo of a hit
    const std::vector<double> onsets = detectOnsets(b.mono(), b.sampleRate, settings);
    // Converts the grid to seconds: sixteenths give 0.125 s and jazz thirds about 0.1667 s, each
    // with a 3 ms tolerance.
    const double grid = GetParam().gridBeats * beatSeconds, tolerance = 0.003;
    ASSERT_GE(onsets.size(), 32u);
    for (double t : onsets) EXPECT_LT(offGrid(t, grid), tolerance) << "onset at " << t << " s";
    // The beats themselves are heard, all through the loop.
    int beatsHeard = 0;
    // A beat counts as heard when some onset lies within 3 ms of it; at least 24 of the 32 beats
    // must be heard.
    for (int beat = 0; beat < 32; ++beat) {
        bool heard = false;
        for (double t : onsets) heard = heard || std::fabs(t - beat * beatSeconds) < tolerance;
        beatsHeard += heard;
    }
    EXPECT_GE(beatsHeard, 24);
}

std::vector<LoopFile> drumFiles() {
    std::vector<LoopFile> drums;
    for (const LoopFile& f : loopFiles())
        if (f.kind == LoopFile::drums) drums.push_back(f);
    return drums;
}

INSTANTIATE_TEST_SUITE_P(Loops, DrumLoopTest, testing::ValuesIn(drumFiles()),
                         [](const testing::TestParamInfo<LoopFile>& info) { return info.param.name; });

class PitchedLoopTest : public LoopFileTest {};

TEST_P(PitchedLoopTest, StaysInGMajor) {
    // Measures the chroma between 80 and 2000 Hz and adds up the five pitch classes that lie
    // outside G major.
    const auto chroma = Spectrum(audio().mono(), 44100).chroma(80.0, 2000.0);
    const int outside[] = {1, 3, 5, 8, 10};  // C#, D#, F, G#, A#
    double share = 0.0;
    for (int pc : outside) share += chroma[static_cast<size_t>(pc)];
    EXPECT_LT(share, 0.1);  // unpitched noise would put 5/12 there
}

std::vector<LoopFile> pitchedFiles() {
    std::vector<LoopFile> pitched;
    for (const LoopFile& f : loopFiles())
        if (f.kind != LoopFile::drums) pitched.push_back(f);
    return pitched;
}

INSTANTIATE_TEST_SUITE_P(Loops, PitchedLoopTest, testing::ValuesIn(pitchedFiles()),
                         [](const testing::TestParamInfo<LoopFile>& info) { return info.param.name; });

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LoopRender, GivesTheSameFilesByteForByte) {
    // A folder of its own: other build trees may run this test at the same time.
    std::string pattern = testing::TempDir() + "loops-again-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    // Each path is wrapped in single quotes; KITCHEN_SOUNDFONT is joined by literal concatenation,
    // with no +, so it must be a string literal. The tool's output is thrown away, and only an
    // exit status of 0 passes.
    const std::string command =
        std::string("'") + KITCHEN_LOOPS_TOOL + "' '" KITCHEN_SOUNDFONT "' '" + dir + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const LoopFile& file : loopFiles()) {
        const std::string again = contents(dir + "/" + file.name + ".aif");
        // contents returns an empty string when the file cannot be opened, so a missing file fails
        // here.
        EXPECT_FALSE(again.empty()) << file.name;
        EXPECT_TRUE(again == contents(file.path())) << file.name << " differs from the build's";
        // Each compared file is removed, so rmdir, which only removes an empty folder, can delete
        // the folder afterwards.
        std::remove((dir + "/" + file.name + ".aif").c_str());
    }
    rmdir(dir.c_str());
}

}  // namespace
