#pragma once
// An output for tests: a paced audio thread of 64-frame blocks at 48 kHz that a test can
// stall (it stops rendering, as a hung device does) and resume, and that records what it
// renders on request.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AudioOutput.h"
#include "Mixer.h"
#include "PacedThread.h"
#include "SpscRing.h"

class StallingOutput : public engine::AudioOutput {
public:
    static constexpr int kRate = 48000;
    static constexpr int kBlockFrames = 64;

    ~StallingOutput() override { stop(); }

    int open() override { return kRate; }
    bool start(engine::Mixer& mixer) override {
        thread_.start(kRate, kBlockFrames, [this, &mixer](int64_t moment) { render(mixer, moment); });
        return true;
    }
    void stop() override {
        thread_.stop();
        rendering_ = false;
    }

    // Returns once the audio thread has finished its block and renders no more.
    void stall() {
        stalled_ = true;
        while (rendering_) std::this_thread::yield();
    }
    void resume() { stalled_ = false; }

    // The next frames rendered (up to a second), interleaved stereo; waits for them.
    std::vector<float> record(size_t frames) {
        std::vector<float> got(2 * frames);
        while (tap_.pop(got.data(), got.size()) > 0) {
        }
        recording_ = true;
        size_t have = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (have < got.size() && std::chrono::steady_clock::now() < until) {
            have += tap_.pop(got.data() + have, got.size() - have);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        recording_ = false;
        return got;
    }

private:
    // A stalled output lets its blocks pass unrendered, so it resumes at the time it is.
    void render(engine::Mixer& mixer, int64_t moment) {
        rendering_ = !stalled_;
        if (!rendering_) return;
        float mix[2 * kBlockFrames];
        mixer.render(mix, kBlockFrames, moment);
        if (recording_) tap_.push(mix, 2 * kBlockFrames);
    }

    engine::PacedThread thread_;
    std::atomic<bool> stalled_{false}, rendering_{false}, recording_{false};
    engine::SpscRing<float> tap_{2 * kRate * 2};
};
