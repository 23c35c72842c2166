/*
 * Checks the audio-analysis library against synthetic signals whose answers are known in advance:
 * sines for levels, spectra and seams, sines with decaying bursts added for onsets, and a small
 * file written with libsndfile for reading. Every buffer runs at 44100 Hz, and stereo copies one
 * mono signal to both channels, so both channels match unless a test changes one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sndfile.h>

#include "AudioBuffer.h"
#include "Levels.h"
#include "Onsets.h"
#include "Spectrum.h"
#include "Steps.h"

using namespace audioanalysis;

namespace {

constexpr int rate = 44100;

// Sample i is amplitude·sin(2π·hz·i/rate + phase); 100 Hz over 4410 frames gives exactly 10
// periods.
std::vector<float> tone(long frames, double hz, double amplitude, double phase = 0.0) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate + phase));
    return s;
}

// A decaying noise-like burst (a sum of high partials) added at `at` seconds.
void addHit(std::vector<float>& s, double at, double amplitude) {
    // The burst lasts a tenth of a second (4410 frames), cut short at the buffer's end, and decays
    // as e^(-40t), leaving about 2% at 0.1 s.
    const long start = std::lround(at * rate);
    for (long i = 0; i < rate / 10 && start + i < long(s.size()); ++i) {
        const double t = double(i) / rate;
        const double body =
            std::sin(2 * M_PI * 3100 * t) + std::sin(2 * M_PI * 5300 * t + 1) + std::sin(2 * M_PI * 180 * t);
        s[static_cast<size_t>(start + i)] += static_cast<float>(amplitude / 3 * body * std::exp(-t * 40));
    }
}

AudioBuffer stereo(const std::vector<float>& mono) {
    std::vector<float> both;
    for (float v : mono) {
        both.push_back(v);
        both.push_back(v);
    }
    return AudioBuffer::fromInterleaved(both, 2, rate);
}

TEST(AudioAnalysisLevels, OfASine) {
    const AudioBuffer b = stereo(tone(rate, 1000, 0.5));
    // Amplitude 0.5 peaks at 20·log10(0.5) = -6.02 dB, and its RMS, 0.5/√2, is -9.03 dB.
    EXPECT_NEAR(toDb(peak(b)), -6.02, 0.01);
    EXPECT_NEAR(toDb(rms(b)), -9.03, 0.01);
    EXPECT_NEAR(toDb(maxWindowRms(b, 0.1)), -9.03, 0.05);
    EXPECT_TRUE(std::isinf(toDb(0.0)));
    EXPECT_NEAR(fromDb(-6.0206), 0.5, 1e-4);
}

TEST(AudioAnalysisLevels, LoudestWindowFindsALoudPart) {
    std::vector<float> s = tone(rate, 440, 0.01);
    // Frames 22050 to 26459 become a sine of amplitude 1.0, one 0.1 s window long, whose RMS of
    // 0.707 is -3.01 dB.
    for (long i = rate / 2; i < rate / 2 + rate / 10; ++i) s[static_cast<size_t>(i)] *= 100.0f;
    EXPECT_NEAR(toDb(maxWindowRms(stereo(s), 0.1)), -3.01, 0.1);
}

TEST(AudioAnalysisLevels, FirstQuietWindowIsWhereASoundHasFallenSilent) {
    std::vector<float> s = tone(rate, 220, 0.5);
    const long end = std::lround(0.6 * rate), fade = std::lround(0.005 * rate);
    // A 5 ms linear fade ends at 0.6 s, followed by silence, so the sound falls silent at 0.6 s.
    for (long i = end - fade; i < rate; ++i) s[static_cast<size_t>(i)] *= i < end ? float(end - i) / float(fade) : 0.0f;
    const AudioBuffer b = stereo(s);
    EXPECT_NEAR(firstQuietWindow(b, 0.1, 0.9, 0.005, 0.01), 0.6, 0.001);
    EXPECT_NEAR(firstQuietWindow(b, 0.7, 0.9, 0.005, 0.01), 0.7, 1e-9) << "quiet from the range's start";
    EXPECT_LT(firstQuietWindow(b, 0.1, 0.5, 0.005, 0.01), 0.0) << "sounding throughout";
}

TEST(AudioAnalysisLevels, LongestSilenceIsTheLongestRunSilentOnEveryChannel) {
    std::vector<float> s = tone(rate, 220, 0.5);
    // Zeros 10 ms at 0.2 s and 30 ms at 0.5 s; the 30 ms run is the expected answer.
    for (double at : {0.2, 0.5})
        for (long i = 0; i < std::lround((at == 0.2 ? 0.010 : 0.030) * rate); ++i)
            s[size_t(std::lround(at * rate) + i)] = 0.0f;
    AudioBuffer b = stereo(s);
    EXPECT_NEAR(longestSilence(b), 0.030, 1.0 / rate);
    // Odd samples are the right channel: 0.001 there keeps the 30 ms gap from counting as silence
    // unless the level is set above it.
    for (long f = std::lround(0.5 * rate); f < std::lround(0.53 * rate); ++f) b.samples[size_t(f * 2 + 1)] = 0.001f;
    EXPECT_NEAR(longestSilence(b), 0.010, 1.0 / rate) << "one channel still sounding";
    EXPECT_NEAR(longestSilence(b, 0.01f), 0.030, 1.0 / rate) << "under a higher level";
}

TEST(AudioAnalysisOnsets, FindsHitsToTheMillisecondOverASustainedTone) {
    std::vector<float> s = tone(2 * rate, 110, 0.3);                 // a bass note that rings throughout
    const double hits[] = {0.0, 0.25, 0.5, 0.8125, 1.0, 1.4, 1.75};  // the tone's own start first
    for (double at : hits)
        if (at > 0.0) addHit(s, at, 0.5);
    const std::vector<double> onsets = detectOnsets(s, rate);
    // One onset for each hit plus the tone's own start at 0, each within 1 ms.
    ASSERT_EQ(onsets.size(), std::size(hits));
    for (size_t i = 0; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i], hits[i], 0.001);
}

TEST(AudioAnalysisOnsets, SteadyOrSlowlySwellingSoundHasNone) {
    const std::vector<double> steady = detectOnsets(tone(rate, 55, 0.8), rate);
    ASSERT_EQ(steady.size(), 1u);  // only its start
    EXPECT_NEAR(steady[0], 0.0, 0.001);
    std::vector<float> swell = tone(rate, 440, 1.0);
    // The gain ramps linearly from 0.01 toward 1 over the second, a swell with no sudden step.
    for (size_t i = 0; i < swell.size(); ++i) swell[i] *= 0.01f + 0.99f * float(i) / float(swell.size());
    EXPECT_LE(detectOnsets(swell, rate).size(), 1u);  // at most the start itself
    EXPECT_TRUE(detectOnsets(std::vector<float>(rate, 0.0f), rate).empty());
}

TEST(AudioAnalysisOnsets, APeriodicSignalLooksBackIntoItsEnd) {
    // A hit at the very start of a loop whose end still rings loudly: against the end it is
    // smaller, and no onset; against silence (not periodic) it is one. The ring's start is one either way.
    std::vector<float> s(rate, 0.0f);
    addHit(s, 0.0, 0.05);
    const std::vector<float> ring = tone(rate / 10, 3100, 0.2);
    // The last 4410 frames, from 0.9 s on, hold a 3100 Hz ring of amplitude 0.2, which the
    // periodic case compares the hit at 0 against.
    std::copy(ring.begin(), ring.end(), s.end() - long(ring.size()));
    OnsetSettings periodic;
    periodic.periodic = true;
    const std::vector<double> plain = detectOnsets(s, rate), looped = detectOnsets(s, rate, periodic);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0], 0.0);
    EXPECT_NEAR(plain[1], 0.9, 0.0005);
    ASSERT_EQ(looped.size(), 1u);
    EXPECT_NEAR(looped[0], 0.9, 0.0005);
}

TEST(AudioAnalysisOnsets, OffGrid) {
    EXPECT_NEAR(offGrid(1.002, 0.125), 0.002, 1e-12);
    EXPECT_NEAR(offGrid(0.998, 0.125), 0.002, 1e-12);
    EXPECT_NEAR(offGrid(0.0625, 0.125), 0.0625, 1e-12);
}

TEST(AudioAnalysisSteps, AWholeNumberOfPeriodsJoinsSmoothlyAndACutDoesNot) {
    // 4410 frames of 100 Hz end where they begin; 4300 frames stop 110 frames short, a quarter of
    // the 441-frame period, near the trough, so the seam jumps by about 0.5.
    const AudioBuffer whole = stereo(tone(4410, 100, 0.5));      // 10 periods exactly
    const AudioBuffer cut = stereo(tone(4410 - 110, 100, 0.5));  // stops a quarter period short
    EXPECT_LE(seamStep(whole), maxStep(whole));
    EXPECT_LT(stepContrast(whole, 0, 220), 1.5);
    EXPECT_GT(seamStep(cut), 10 * maxStep(cut));
    EXPECT_GT(stepContrast(cut, 0, 220), 10 * maxStepContrast(cut, 220));
}

TEST(AudioAnalysisSteps, AClickStandsOutOfItsSurroundings) {
    std::vector<float> s = tone(rate, 200, 0.1);
    // A 0.05 step on one frame of a 0.1 sine; the jump in and the jump back out fall at frames
    // 20000 and 20001.
    s[20000] += 0.05f;
    const AudioBuffer b = stereo(s);
    EXPECT_GT(stepContrast(b, 20000, 220), 5.0);
    EXPECT_LT(stepContrast(b, 10000, 220), 1.5);
    EXPECT_NEAR(maxStepContrast(b, 220), std::max(stepContrast(b, 20000, 220), stepContrast(b, 20001, 220)), 1e-9);
}

TEST(AudioAnalysisSpectrum, PlacesTonesAndNoise) {
    const Spectrum low(tone(rate, 100, 0.5), rate), high(tone(rate, 4000, 0.5), rate);
    EXPECT_NEAR(low.centroid(), 100, 10);
    EXPECT_GT(low.bandFraction(0, 200), 0.99);
    EXPECT_NEAR(high.centroid(), 4000, 20);
    EXPECT_GT(high.bandFraction(2000, 8000), 0.99);

    std::vector<float> a = tone(rate, 440, 0.5), e = tone(rate, 659.26, 0.3);
    for (size_t i = 0; i < a.size(); ++i) a[i] += e[i];
    const auto chroma = Spectrum(a, rate).chroma();
    // With index 0 as C, 9 is A and 4 is E; the louder A (0.5 against 0.3) should weigh more.
    EXPECT_GT(chroma[9] + chroma[4], 0.99);  // A and E
    EXPECT_GT(chroma[9], chroma[4]);

    std::vector<float> noise(rate);
    std::uint32_t x = 1;
    for (float& v : noise) {
        // A linear congruential generator seeded with 1; its top 24 bits are mapped to [-0.5,
        // 0.5), giving repeatable white noise that should spread evenly over the 12 pitch classes.
        x = x * 1664525u + 1013904223u;
        v = float(x >> 8) / float(1 << 24) - 0.5f;
    }
    const auto spread = Spectrum(noise, rate).chroma();
    for (double c : spread) EXPECT_NEAR(c, 1.0 / 12, 0.05);
}

TEST(AudioAnalysisBuffer, ReadsWhatLibsndfileWrote) {
    const std::string path = testing::TempDir() + "audioanalysis.wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // Two stereo frames: 16384 and -16384 read as 0.5 and -0.5, so the first frame's mono is 0,
    // and 0 with 8192 averages to 0.125.
    const std::vector<short> frames = {16384, -16384, 0, 8192};
    sf_writef_short(f, frames.data(), 2);
    sf_close(f);
    const auto b = AudioBuffer::read(path);
    // The file is removed before the asserts, so a failed check does not leave it behind.
    std::remove(path.c_str());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->frames, 2);
    EXPECT_EQ(b->format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_FLOAT_EQ(b->at(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(b->at(0, 1), -0.5f);
    EXPECT_EQ(b->mono(), (std::vector<float>{0.0f, 0.125f}));

    std::string error;
    // A missing file gives an empty result and fills the error text.
    EXPECT_FALSE(AudioBuffer::read("/nonexistent/none.wav", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
