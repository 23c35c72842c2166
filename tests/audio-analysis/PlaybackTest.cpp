// Finding a known sound in a recording: where it starts, where it jumps, and steps beyond
// the music's own.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>

#include "AudioBuffer.h"
#include "Correlator.h"
#include "Fft.h"
#include "Playback.h"
#include "Resample.h"
#include "Steps.h"

using namespace audioanalysis;

namespace {

constexpr int rate = 48000;

// A sound that never repeats itself: noise through a gentle low-pass, like music it has
// most of its power low.
std::vector<float> music(long frames, std::uint32_t seed) {
    std::vector<float> s(static_cast<size_t>(frames));
    double y = 0.0;
    for (float& v : s) {
        seed = seed * 1664525u + 1013904223u;
        y = 0.9 * y + 0.1 * (double(seed >> 8) / double(1 << 24) - 0.5);
        v = float(2.0 * y);
    }
    return s;
}

void addAt(std::vector<float>& to, const std::vector<float>& what, long at, long from, long length, float gain) {
    for (long i = 0; i < length; ++i) {
        const long t = at + i;
        if (t >= 0 && t < long(to.size()) && from + i < long(what.size()))
            to[size_t(t)] += gain * what[size_t(from + i)];
    }
}

long frames(double seconds) { return std::lround(seconds * rate); }

// The loop played into the recording in parts of (recording time, loop position), each jump
// with a short cross-fade as the engine makes it, the last part cut off at `end`.
void playInParts(std::vector<float>& recording, const std::vector<float>& loop,
                 const std::vector<std::pair<double, double>>& parts, double end) {
    const long fade = frames(0.005);
    for (size_t i = 0; i < parts.size(); ++i) {
        const long at = frames(parts[i].first), from = frames(parts[i].second);
        const long until = i + 1 < parts.size() ? frames(parts[i + 1].first) : frames(end);
        for (long t = at; t < until + fade && t < long(recording.size()); ++t) {
            float gain = 1.0f;
            if (i > 0 && t < at + fade) gain = float(t - at) / float(fade);
            if (t >= until) gain = i + 1 < parts.size() ? 1.0f - float(t - until) / float(fade) : 0.0f;
            recording[size_t(t)] += gain * loop[size_t(from + t - at)];
        }
    }
}

TEST(AudioAnalysisFft, ForwardThenInverseGivesTheSignalBack) {
    std::vector<std::complex<double>> a(1024);
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::sin(0.1 * double(i)) + 0.5 * std::cos(0.37 * double(i));
    const auto original = a;
    fft(a);
    fft(a, true);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(std::abs(a[i] - original[i]), 0.0, 1e-9);
    EXPECT_EQ(fftSizeFor(1000), 1024u);
    EXPECT_EQ(fftSizeFor(1024), 1024u);
}

TEST(AudioAnalysisResample, ATonePlayedAtAnotherRateKeepsItsPitchAndLength) {
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(std::sin(2 * M_PI * 1000 * double(i) / 44100));
    const std::vector<float> out = resample(tone, 44100, rate);
    ASSERT_EQ(out.size(), size_t(rate));
    for (long i = 10; i < rate - 10; i += 97)
        EXPECT_NEAR(out[size_t(i)], std::sin(2 * M_PI * 1000 * double(i) / rate), 2e-3);
    EXPECT_EQ(decimate(std::vector<float>{1, 3, 5, 7, 9}, 2), (std::vector<float>{2, 6}));
}

TEST(AudioAnalysisMatch, FindsAPieceAtAnyGainAndNothingInSilence) {
    const std::vector<float> signal = music(frames(2.0), 7);
    const std::vector<float> piece(signal.begin() + 30000, signal.begin() + 34800);
    std::vector<float> quiet(piece);
    for (float& v : quiet) v *= 0.01f;
    const std::vector<float>* pieces[] = {&piece, &quiet};
    for (const std::vector<float>* p : pieces) {
        const Match m = bestMatch(*p, signal, 0, long(signal.size()));
        EXPECT_EQ(m.at, 30000);
        EXPECT_NEAR(m.score, 1.0, 1e-6);
    }
    const Match later = bestMatch(piece, signal, 31000, 40000);
    EXPECT_GE(later.at, 31000) << "only within the range asked";
    EXPECT_LT(later.score, 0.9);
    EXPECT_EQ(bestMatch(std::vector<float>(4800, 0.0f), signal, 0, 90000).at, -1);
    EXPECT_EQ(bestMatch(piece, std::vector<float>(96000, 0.0f), 0, 90000).at, -1);
    EXPECT_NEAR(correlationAt(signal, 100, signal, 100, 480), 1.0, 1e-9);
    EXPECT_EQ(correlationAt(signal, 100, signal, long(signal.size()) - 10, 480), 0.0);
}

TEST(AudioAnalysisPlayback, FindsWhereALoopStartsUnderAnotherOne) {
    const std::vector<float> loop = music(frames(4.0), 11), other = music(frames(6.0), 23);
    std::vector<float> recording(size_t(frames(6.0)), 0.0f);
    addAt(recording, other, 0, 0, long(other.size()), 0.8f);
    addAt(recording, loop, frames(1.2345), 0, long(loop.size()), 0.5f);
    EXPECT_NEAR(findStart(recording, loop, rate, 0.5, 2.0), 1.2345, 1.0 / rate);
    EXPECT_LT(findStart(recording, music(frames(4.0), 99), rate, 0.5, 2.0), 0.0) << "a sound that is not there";

    // A start that came in late, its first 150 ms not heard: placed from a piece past them.
    std::vector<float> late(size_t(frames(6.0)), 0.0f);
    addAt(late, other, 0, 0, long(other.size()), 0.8f);
    addAt(late, loop, frames(1.2345 + 0.15), frames(0.15), long(loop.size()), 0.5f);
    EXPECT_NEAR(findStart(late, loop, rate, 0.5, 2.0, 2.0, 0.3, 0.25), 1.2345, 1.0 / rate);
}

// A loop that plays from its start, jumps back (with a short cross-fade, as the engine
// does) and is cut off at last: the parts, their offsets and the moments of the jumps.
TEST(AudioAnalysisPlayback, FollowsALoopThroughItsJumpsBack) {
    const std::vector<float> loop = music(frames(8.0), 5), other = music(frames(9.0), 13);
    std::vector<float> recording(size_t(frames(9.0)), 0.0f);
    addAt(recording, other, 0, 0, long(other.size()), 0.3f);
    // (recording time, loop position) of each part; the last one ends at 7.5 s.
    const std::vector<std::pair<double, double>> parts = {{0.5, 0.0}, {2.25, 1.0}, {3.25, 1.0}, {5.0, 2.4}};
    const double end = 7.5;
    playInParts(recording, loop, parts, end);
    const std::vector<PlayedPart> found = followReference(recording, loop, rate, 0.0, 9.0);
    ASSERT_EQ(found.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(found[i].offset, parts[i].first - parts[i].second, 1.0 / rate);
        EXPECT_NEAR(found[i].start, parts[i].first, i == 0 ? 1.0 / rate : 0.004);
        EXPECT_NEAR(found[i].end, i + 1 < parts.size() ? parts[i + 1].first : end, 0.004);
        EXPECT_GT(found[i].score, 0.8);
    }
    EXPECT_NEAR(found[1].firstPosition(), 1.0, 0.004);
    EXPECT_NEAR(found[0].lastPosition(), 1.75, 0.004);
}

// A jump whose two places are known (from the moment it was asked for and where the sound was
// then) is placed to a few milliseconds, and to a few samples with the shape of its cross-fade; a
// stretch without it leans to the side it plays.
TEST(AudioAnalysisPlayback, PlacesAJumpBetweenTwoKnownPlaces) {
    const std::vector<float> loop = music(frames(4.0), 31), other = music(frames(4.0), 37);
    std::vector<float> recording(size_t(frames(4.0)), 0.0f);
    addAt(recording, other, 0, 0, long(other.size()), 0.3f);
    playInParts(recording, loop, {{0.5, 0.0}, {1.7012, 0.3}}, 3.5);
    const double before = 0.5, after = 1.7012 - 0.3;
    EXPECT_NEAR(findSwitch(recording, loop, rate, 1.6, 1.8, before, after), 1.7012 + 0.0025, 0.002);
    EXPECT_NEAR(findSwitch(recording, loop, rate, 1.0, 1.4, before, after), 1.4, 0.005) << "before the jump";
    EXPECT_NEAR(findSwitch(recording, loop, rate, 2.0, 2.4, before, after), 2.0, 0.005) << "after it";
    // Its fade's shape known as well, the jump is placed to a few samples under the other sound.
    EXPECT_NEAR(findJump(recording, loop, rate, 1.69, 1.71, before, after, 0.005), 1.7012, 0.0001);
}

TEST(AudioAnalysisSteps, AStepBeyondTheMusicsOwnStandsOutOfItsSurroundings) {
    std::vector<float> bass(static_cast<size_t>(rate));
    for (size_t i = 0; i < bass.size(); ++i) bass[i] = float(0.3 * std::sin(2 * M_PI * 110 * double(i) / rate));
    std::vector<float> cut = bass, faded = bass;
    const long at = rate / 2 + 101, fade = frames(0.005);
    for (long i = at; i < rate; ++i) {
        cut[size_t(i)] = 0.0f;
        faded[size_t(i)] *= i < at + fade ? 1.0f - float(i - at) / float(fade) : 0.0f;
    }
    auto ratio = [&](const std::vector<float>& s) {
        return stepRatio(AudioBuffer::fromInterleaved(s, 1, rate), 0.5, 0.52, 0.2);
    };
    EXPECT_GT(ratio(cut), 20.0);
    EXPECT_LE(ratio(faded), 1.0);
    EXPECT_LE(ratio(bass), 1.01);
    EXPECT_EQ(stepRatio(AudioBuffer::fromInterleaved(std::vector<float>(1000, 0.0f), 1, rate), 0.005, 0.01, 0.004),
              0.0);
    const AudioBuffer whole = AudioBuffer::fromInterleaved(bass, 1, rate);
    EXPECT_EQ(whole.slice(0.25, 0.5).frames, rate / 4);
    EXPECT_EQ(whole.slice(0.9, 2.0).frames, rate / 10);
}

}  // namespace
