#pragma once
// One run of the instrument in a window of its own, played from the title on and heard
// through its WAV output, with the mix's clock as the test learns it: where the file's time
// stands against the test's, and the grid of beats through the first loop's start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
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
    // Where the mix's clock stands against the test's: the file as written so far ends now.
    // The writer drains the audio every 20 ms, so this is good to a few tens of ms.
    void learnClock() {
        const std::optional<audioanalysis::AudioBuffer> sofar = audioanalysis::AudioBuffer::read(wav.string());
        const Clock::time_point now = Clock::now();
        if (sofar)
            wavZero =
                now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sofar->seconds()));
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
