#pragma once
// The drums, the bass and the lead dropped into a pot at known moments, found in a device's
// recording by correlation with their own files, and how close to one grid of beats they
// start. Shared by the tests heard through the device.
#include <gtest/gtest.h>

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

// No silence longer than `longest` from the drums' start until the lead has played 2.5 s,
// and every two starts a whole number of beats apart within `offBeat` seconds.
inline void expectWholeAndOnOneGrid(const audioanalysis::AudioBuffer& mix, const std::vector<Start>& starts,
                                    double longest, double offBeat, const std::string& dry) {
    const double silence = audioanalysis::longestSilence(mix.slice(starts.front().at, starts.back().at + 2.5));
    ::testing::Test::RecordProperty("longest_silence_ms", std::to_string(silence * 1000.0));
    EXPECT_LT(silence, longest) << "a hole of " << silence * 1000.0 << " ms in the device's mix" << dry;
    const double limit = offBeat;
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t j = i + 1; j < starts.size(); ++j) {
            const double off = MixSession::offBeat(starts[j].at, starts[i].at);
            ::testing::Test::RecordProperty(std::string(starts[i].what) + "_to_" + starts[j].what + "_off_beat_ms",
                                            std::to_string(off * 1000.0));
            EXPECT_LE(std::fabs(off), limit)
                << starts[i].what << " at " << starts[i].at << " s and " << starts[j].what << " at " << starts[j].at
                << " s are " << off * 1000.0 << " ms off a whole number of beats apart (limit " << limit * 1000.0
                << " ms)" << dry;
        }
}

}  // namespace deviceStarts
