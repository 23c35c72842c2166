#pragma once
// A device for the supervisor's tests: its stream is a paced thread of 256-frame blocks,
// and the test makes it refuse to open, fail, go quiet, run dry, or hold every open and
// close until let go. What it was asked and how many of its blocks sounded is kept in a
// control that outlives it (an output may leave its device behind).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "AudioDevice.h"
#include "PacedThread.h"

class FakeDevice : public engine::AudioDevice {
public:
    static constexpr unsigned kBlockFrames = 256;

    struct Control {
        std::atomic<int> rate{44100};  // what open answers; 0 refuses
        std::atomic<int> startWaitMs{0};  // a new stream's wait after its first blocks, as an idle sink's
        std::atomic<bool> hold{false}, failed{false}, quiet{false}, ranDry{false};
        std::atomic<int> opens{0}, askedRate{-1};
        std::atomic<uint64_t> blocks{0}, soundingBlocks{0};
    };

    explicit FakeDevice(std::shared_ptr<Control> control) : control_(std::move(control)) {}
    ~FakeDevice() override { stream_.stop(); }

    int open(int rate, engine::DeviceSink& sink) override {
        ++control_->opens;
        control_->askedRate = rate;
        waitWhileHeld();
        if (control_->rate == 0) return 0;
        const int playing = rate ? rate : control_->rate.load();
        streamBlocks_ = 0;
        opened_ = std::chrono::steady_clock::now();
        stream_.start(playing, kBlockFrames, [this, &sink](int64_t moment) { block(sink, moment); });
        return playing;
    }
    unsigned blockFrames() const override { return kBlockFrames; }
    bool active() override { return !control_->failed; }
    void close() override {
        waitWhileHeld();
        stream_.stop();
    }

private:
    void waitWhileHeld() const {
        while (control_->hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void block(engine::DeviceSink& sink, int64_t moment) {
        if (control_->quiet) return;
        if (++streamBlocks_ > kFirstBlocks &&
            std::chrono::steady_clock::now() - opened_ < std::chrono::milliseconds(control_->startWaitMs))
            return;
        sink.deviceBlock(out_, kBlockFrames, moment, moment, control_->ranDry.exchange(false));
        ++control_->blocks;
        if (std::any_of(out_, out_ + 2 * kBlockFrames, [](float v) { return v != 0.0f; })) ++control_->soundingBlocks;
    }

    static constexpr int kFirstBlocks = 6;
    std::shared_ptr<Control> control_;
    int streamBlocks_ = 0;  // the stream's thread's, reset before it starts
    std::chrono::steady_clock::time_point opened_;
    engine::PacedThread stream_;
    float out_[2 * kBlockFrames];
};
