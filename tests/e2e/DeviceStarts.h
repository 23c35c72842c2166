#pragma once
// The drums, the bass and the lead dropped into a pot at known moments, found in a device's
// recording by correlation with their own files, and how close to one grid of beats they
// start. Shared by the tests heard through the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "Levels.h"
#include "MixSession.h"
#include "Playback.h"

namespace deviceStarts {

struct Start {
    const char* what;
    double at;  // seconds into the recording; negative when not heard
};

// first: the recording's first sound, which the drums begin; each other loop starts where
// its drop, counted from the drums', says, give or take the beat it waits for. `dry` ends
// each failure message (what the server says of the stream).
inline std::vector<Start> find(const std::vector<float>& heard, double first,
                               std::chrono::steady_clock::time_point drumsDropped,
                               std::chrono::steady_clock::time_point bassDropped,
                               std::chrono::steady_clock::time_point leadDropped, const std::string& dry) {
    constexpr double kHeard = 0.2;  // three loops at once leave each a correlation well above this
    constexpr double kBeat = MixSession::kBeat;
    const int rate = MixSession::kRate;
    const double drums = audioanalysis::findStart(heard, MixSession::loopFile("Country_Drums"), rate, first - 0.3,
                                                  first + 0.05, 2.0, kHeard);
    EXPECT_GE(drums, 0.0) << "the drums are not heard" << dry;
    auto startOf = [&](const char* name, std::chrono::steady_clock::time_point dropped) {
        const double after = std::chrono::duration<double>(dropped - drumsDropped).count();
        const double start = audioanalysis::findStart(heard, MixSession::loopFile(name), rate,
                                                      drums + after - kBeat - 0.1, drums + after + kBeat + 0.1, 2.0,
                                                      kHeard);
        EXPECT_GE(start, 0.0) << name << " is not heard" << dry;
        return start;
    };
    if (drums < 0.0) return {};
    return {{"drums", drums},
            {"bass", startOf("Country_Bass", bassDropped)},
            {"lead", startOf("Funk_Saxophone", leadDropped)}};
}

// Each loop plays its 16 s once and is started again by its pot at the first beat step that
// finds it ended: the starts again that the recording holds (a loop's first 2 s heard), found
// within a beat after each 32 beats, follow the first starts.
inline std::vector<Start> withRestarts(const std::vector<float>& heard, const std::vector<Start>& starts,
                                       const std::string& dry) {
    static const char* const files[] = {"Country_Drums", "Country_Bass", "Funk_Saxophone"};
    constexpr double kLoop = 32 * MixSession::kBeat;
    const double recorded = double(heard.size()) / MixSession::kRate;
    std::vector<Start> all = starts;
    for (size_t i = 0; i < starts.size() && i < 3; ++i) {
        const std::vector<float> loop = MixSession::loopFile(files[i]);
        for (double at = starts[i].at; at >= 0.0 && at + kLoop + MixSession::kBeat + 2.5 < recorded;) {
            at = audioanalysis::findStart(heard, loop, MixSession::kRate, at + kLoop - 0.05,
                                          at + kLoop + MixSession::kBeat + 0.05, 2.0, 0.2);
            EXPECT_GE(at, 0.0) << starts[i].what << " is not heard starting again" << dry;
            if (at >= 0.0) all.push_back({starts[i].what, at});
        }
    }
    return all;
}

// The length of a beat as the device's clock counts it, from starts that span at least 20 s:
// a device clock off the steady one by 100 ppm (a sound server's null sink runs about
// that fast) puts starts a steady 40 s apart 4 ms off 80 of its own half seconds. Over a
// shorter span, half a second. The least-squares line through the starts and their beats.
inline double beatAsHeard(const std::vector<Start>& starts, double settled) {
    constexpr double kBeat = MixSession::kBeat;
    double first = 1e9, last = -1e9;
    for (const Start& s : starts)
        if (s.at >= settled) first = std::min(first, s.at), last = std::max(last, s.at);
    if (last - first < 20.0) return kBeat;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Start& s : starts) {
        if (s.at < settled) continue;
        const double beat = std::round((s.at - first) / kBeat), t = s.at - first;
        n += 1, sx += beat, sy += t, sxx += beat * beat, sxy += beat * t;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// No silence longer than `longest` from the drums' start until the lead has played 2.5 s,
// and every two starts from `settled` (seconds into the recording) on a whole number of beats
// apart within `offBeat` seconds, beats as the device's clock counts them (that beat lies
// within 300 ppm of half a second). A start before `settled` is only recorded: in the first
// seconds of the device's stream, while the silent output hands the mix over to it and its
// block clock learns the device's rate from reports that stray most then, a start lay up to
// 8 ms off the grid that every later one keeps to.
inline void expectWholeAndOnOneGrid(const audioanalysis::AudioBuffer& mix, const std::vector<Start>& starts,
                                    double longest, double offBeat, const std::string& dry, double settled = 0.0) {
    double first = starts.front().at, last = first;
    for (const Start& s : starts) first = std::min(first, s.at), last = std::max(last, s.at);
    const double silence = audioanalysis::longestSilence(mix.slice(first, last + 2.5));
    ::testing::Test::RecordProperty("longest_silence_ms", std::to_string(silence * 1000.0));
    EXPECT_LT(silence, longest) << "a hole of " << silence * 1000.0 << " ms in the device's mix" << dry;
    const double beat = beatAsHeard(starts, settled);
    const double ppm = (beat / MixSession::kBeat - 1.0) * 1e6;
    ::testing::Test::RecordProperty("device_clock_ppm", std::to_string(ppm));
    EXPECT_LE(std::fabs(ppm), 300.0) << "the starts' beat is " << beat * 1000.0 << " ms as the device counts" << dry;
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t j = i + 1; j < starts.size(); ++j) {
            const double beats = (starts[j].at - starts[i].at) / beat;
            const double off = (beats - std::round(beats)) * beat;
            const bool early = starts[i].at < settled || starts[j].at < settled;
            ::testing::Test::RecordProperty(std::string(early ? "early_" : "") + starts[i].what + "_to_" +
                                                starts[j].what + "_off_beat_ms",
                                            std::to_string(off * 1000.0));
            if (early) continue;
            EXPECT_LE(std::fabs(off), offBeat)
                << starts[i].what << " at " << starts[i].at << " s and " << starts[j].what << " at " << starts[j].at
                << " s are " << off * 1000.0 << " ms off a whole number of beats of " << beat * 1000.0
                << " ms apart (limit " << offBeat * 1000.0 << " ms)" << dry;
        }
}

}  // namespace deviceStarts
