#pragma once
// One run of the instrument in a window of its own, played from the title on and heard
// through its WAV output, with the mix's clock as the test learns it: where the file's time
// stands against the test's, and the grid of beats through the first loop's start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
#include "Correlator.h"
#include "KitchenMap.h"
#include "Performer.h"
#include "Playback.h"
#include "Program.h"
#include "Resample.h"
#include "XvfbSession.h"

class MixSession {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kBeat = 0.5;
    static constexpr int kRate = 48000;
    // What a beat step starts or moves is heard this long after the beat's moment: the grid
    // of the mix lies this far after the beats the frame loop counts.
    static constexpr double kLatency = 0.04;

    explicit MixSession(const std::string& name)
        : work(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))), hands(xvfb.display) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        wav = work / "mix.wav";
        if (xvfb.display.empty()) return;
        kitchenRun::Program::Options options;
        options.env["KITCHEN_AUDIO_OUTPUT"] = "wav:" + wav.string();
        instrument =
            std::make_unique<kitchenRun::Program>(KITCHEN_EXECUTABLE, xvfb.display, work / "kitchen.log", options);
        ready = hands.findWindow();
        kitchenRun::pause(1.0);
        ready = ready && hands.click(512, 384);  // the title gives way to the kitchen
        kitchenRun::pause(0.3);
    }
    MixSession(const MixSession&) = delete;
    MixSession& operator=(const MixSession&) = delete;
    ~MixSession() {
        if (!::testing::Test::HasFailure()) std::filesystem::remove_all(work);
    }

    // Distance of t from the grid of beats through `origin`, signed, in seconds.
    static double offBeat(double t, double origin) {
        const double beats = (t - origin) / kBeat;
        return (beats - std::round(beats)) * kBeat;
    }
    // The first beat of the grid through `origin` after the moment t.
    static double beatAfter(double t, double origin) { return origin + std::ceil((t - origin) / kBeat) * kBeat; }
    // How well the mix over [t, t + length) (seconds) fits the loop played under `offset`:
    // the loop's place at t is t - offset. Their normalised correlation.
    static double fit(const std::vector<float>& mix, const std::vector<float>& loop, double t, double length,
                      double offset) {
        const long at = std::lround(t * kRate);
        return audioanalysis::correlationAt(mix, at, loop, at - std::lround(offset * kRate),
                                            std::lround(length * kRate));
    }
    // A loop file as the engine plays it: its channels averaged, at the mix's rate.
    static std::vector<float> loopFile(const std::string& name) {
        const std::string path = std::string(KITCHEN_DATA_FOLDER) + "/sound/" + name + ".aif";
        const std::optional<audioanalysis::AudioBuffer> file = audioanalysis::AudioBuffer::read(path);
        if (!file) return {};
        return audioanalysis::resample(file->mono(), file->sampleRate, kRate);
    }

    // The first loop of the run, dropped at `to`: its start
    // (mix time, negative when it is not heard) is the origin of the run's grid of beats.
    double startClock(int kind, int leaf, KitchenMap::Point to, const std::vector<float>& loop) {
        if (!hands.dropLoop(kind, leaf, to)) return -1.0;
        kitchenRun::pause(1.5);
        learnClock();
        const std::optional<audioanalysis::AudioBuffer> early = audioanalysis::AudioBuffer::read(wav.string());
        if (!early) return -1.0;
        return audioanalysis::findStart(early->mono(), loop, kRate, 0.0, early->seconds() - 0.7, 0.6);
    }
    // Where the mix's clock stands against the test's. The file's end lags the mix by up to
    // the writer's 20 ms between writes and runs ahead of it by at most one rendered block
    // (1.3 ms), so its length is read every millisecond for a while: the smallest lag seen,
    // just after a write, places the mix to a millisecond or two.
    void learnClock() {
        // The header's length: a file read whole between two equal sizes holds 4 bytes a frame
        // after it.
        std::error_code error;
        double header = -1.0;
        for (int tries = 0; tries < 20 && header < 0.0; ++tries) {
            const auto before = std::filesystem::file_size(wav, error);
            const std::optional<audioanalysis::AudioBuffer> sofar = audioanalysis::AudioBuffer::read(wav.string());
            const auto after = std::filesystem::file_size(wav, error);
            if (sofar && !error && before == after) header = double(after) - double(sofar->frames) * 4.0;
        }
        if (header < 0.0) return;
        Clock::time_point zero = Clock::time_point::max();
        for (const Clock::time_point until = Clock::now() + std::chrono::milliseconds(150); Clock::now() < until;) {
            const auto size = std::filesystem::file_size(wav, error);
            const Clock::time_point now = Clock::now();
            if (!error) zero = std::min(zero, now - span((double(size) - header) / 4.0 / kRate));
            kitchenRun::pause(0.001);
        }
        if (zero != Clock::time_point::max()) wavZero = zero;
    }
    static Clock::duration span(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    // The moment t in the mix's time.
    double inMix(Clock::time_point t) const { return std::chrono::duration<double>(t - wavZero).count(); }
    double now() const { return inMix(Clock::now()); }
    // Waits for the next moment at `phase` (0..1) of a beat of the grid through `origin`
    // (mix time), at least `lead` seconds from now.
    void waitForPhase(double origin, double phase, double lead = 0.05) {
        const double earliest = now() + lead;
        const double beats = std::ceil((earliest - origin) / kBeat - phase);
        kitchenRun::pause(origin + (beats + phase) * kBeat - now());
    }
    // Holds the frame loop up over the step of the beat heard at `beat` (mix time): from 30 ms
    // before the beat the frame loop counts, so that a busy machine's slow start of the hold
    // still comes before the step, until `past` seconds after it. The mix time the hold ended.
    double holdStep(double beat, double past) {
        const double counted = beat - kLatency;
        kitchenRun::pause(counted - 0.03 - now());
        EXPECT_TRUE(instrument->stallMainThread(counted + past - now())) << "the frame loop could not be held";
        return now();
    }
    // Escape, then the whole mix.
    std::optional<audioanalysis::AudioBuffer> finish() {
        if (!hands.key("Escape") || !instrument->waitForExit(10)) return std::nullopt;
        return audioanalysis::AudioBuffer::read(wav.string());
    }

    XvfbSession xvfb;
    std::filesystem::path work, wav;
    std::unique_ptr<kitchenRun::Program> instrument;
    Performer hands;
    bool ready = false;
    Clock::time_point wavZero = Clock::now();
};
