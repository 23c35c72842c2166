// From a pointer's move to the change heard, as the kitchen's road takes it: the move sets
// the low-pass at once and the loop's volume, which the pot hands on at the next frame (a
// frame loop of 60 Hz here, as the program's). The output is paced like the silent and WAV
// outputs (64-frame blocks at 48 kHz) and keeps what it renders; a sample is heard at the
// output's start plus its index at the rate. Milliseconds from the move to the first sample
// that has gone a tenth of the way to the new level, median and slowest of 120 moves at
// random moments.
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioOutput.h"
#include "Mixer.h"
#include "PacedThread.h"
#include "engineOutput.h"
#include "fmod.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kBlock = 64;
constexpr int kMoves = 120;
constexpr auto kFrame = std::chrono::microseconds(16667);

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.2f %s\n", name, value, unit); }

// Renders in real time and keeps the left channel of everything, up to a minute.
class KeepingOutput : public engine::AudioOutput {
public:
    KeepingOutput() : kept_(size_t(kRate) * 60) {}
    ~KeepingOutput() override { stop(); }
    int open() override { return kRate; }
    bool start(engine::Mixer& mixer) override {
        thread_.start(kRate, kBlock, [this, &mixer](int64_t moment) { keep(mixer, moment); });
        return true;
    }
    void stop() override { thread_.stop(); }
    Clock::time_point startedAt() const { return Clock::time_point(Clock::duration(started_.load())); }
    // Main thread, after stop().
    const std::vector<float>& kept() const { return kept_; }
    size_t frames() const { return frames_.load(); }

private:
    void keep(engine::Mixer& mixer, int64_t moment) {
        const size_t n = frames_.load(std::memory_order_relaxed);
        if (n + kBlock > kept_.size()) return;
        if (n == 0) started_ = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(moment)).count();
        float mix[2 * kBlock];
        mixer.render(mix, kBlock, moment);
        for (int i = 0; i < kBlock; ++i) kept_[n + size_t(i)] = mix[2 * i];
        frames_ = n + kBlock;
    }
    std::vector<float> kept_;
    engine::PacedThread thread_;
    std::atomic<Clock::rep> started_{0};
    std::atomic<size_t> frames_{0};
};

std::string writeTone(const std::string& path, double hz) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples(kRate);
    for (int i = 0; i < kRate; ++i)
        samples[size_t(i)] = hz == 0 ? 0.5f : float(0.5 * std::sin(2 * M_PI * hz * i / kRate));
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    sf_writef_float(file, samples.data(), kRate);
    sf_close(file);
    return path;
}

struct Move {
    Clock::time_point at;
    float from, to;  // the level heard before and after (a gain, or the tone's amplitude)
};

// One run of moves: each a random moment between frames; `apply` is what the move does at
// once, `frame` what each frame does. Returns the latencies in ms.
template <typename Apply, typename Frame>
std::vector<double> run(FMOD_SYSTEM* sys, KeepingOutput& out, std::vector<Move> moves, Apply apply, Frame frame,
                        bool envelope) {
    std::mt19937 random(7);
    Clock::time_point next = Clock::now();
    for (Move& m : moves) {
        std::this_thread::sleep_until(next + std::chrono::microseconds(random() % 16667));
        m.at = Clock::now();
        apply(m);
        for (int frames = 0; frames < 6; ++frames) {
            next += kFrame;
            std::this_thread::sleep_until(next);
            frame();
            FMOD_System_Update(sys);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t have = out.frames();
    const std::vector<float>& kept = out.kept();
    std::vector<double> ms;
    for (const Move& m : moves) {
        const double since = std::chrono::duration<double>(m.at - out.startedAt()).count();
        const size_t from = size_t(std::max(0.0, since * kRate));
        const float threshold = m.from + 0.1f * (m.to - m.from);
        for (size_t n = from; n + 8 < have; ++n) {
            float level = std::fabs(kept[n]);
            if (envelope)
                for (size_t k = 1; k < 8; ++k) level = std::max(level, std::fabs(kept[n + k]));
            if ((m.to > m.from) == (level > threshold)) {
                ms.push_back((double(n) / kRate - since) * 1000.0);
                break;
            }
        }
    }
    return ms;
}

void reportRun(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.size() != kMoves) {
        std::fprintf(stderr, "engine_latency: %zu of %d changes of %s were heard\n", ms.size(), kMoves, name);
        std::exit(1);
    }
    report((std::string(name) + "_median_ms").c_str(), ms[ms.size() / 2], "ms");
    report((std::string(name) + "_max_ms").c_str(), ms.back(), "ms");
}

}  // namespace

int main() {
    const std::string folder = BENCH_WORK_DIR;
    std::filesystem::create_directories(folder);
    FMOD_SYSTEM* sys = nullptr;
    FMOD_System_Create(&sys);
    auto output = std::make_unique<KeepingOutput>();
    KeepingOutput& out = *output;
    if (engineInitWithOutput(sys, 32, std::move(output)) != FMOD_OK) return 1;

    auto loop = [&](double hz) {
        FMOD_SOUND* sound = nullptr;
        FMOD_System_CreateSound(sys, writeTone(folder + "/latency" + std::to_string(int(hz)) + ".wav", hz).c_str(),
                                FMOD_SOFTWARE | FMOD_LOOP_NORMAL, nullptr, &sound);
        FMOD_CHANNEL* channel = nullptr;
        FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel);
        return channel;
    };

    // Volume: a constant level whose gain the move takes between 0.2 and 1; the pot sets it
    // every frame.
    FMOD_CHANNEL* level = loop(0.0);
    float volume = 0.2f;
    FMOD_Channel_SetVolume(level, volume);
    std::vector<Move> moves(kMoves);
    for (int i = 0; i < kMoves; ++i)
        moves[size_t(i)] = {{}, 0.5f * (i % 2 ? 1.0f : 0.2f), 0.5f * (i % 2 ? 0.2f : 1.0f)};
    reportRun("move_to_volume", run(
                                    sys, out, moves, [&](const Move& m) { volume = 2.0f * m.to; },
                                    [&] { FMOD_Channel_SetVolume(level, volume); }, false));
    FMOD_Channel_Stop(level);

    // Low-pass: a 6 kHz tone whose cutoff the move takes between 20 kHz (heard whole) and
    // 1 kHz (about -60 dB).
    FMOD_CHANNEL* tone = loop(6000.0);
    FMOD_DSP* unit = nullptr;
    FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &unit);
    FMOD_DSP_SetParameter(unit, FMOD_DSP_LOWPASS_CUTOFF, 20000.0f);
    FMOD_Channel_AddDSP(tone, unit, nullptr);
    for (int i = 0; i < kMoves; ++i) moves[size_t(i)] = {{}, i % 2 ? 0.02f : 0.5f, i % 2 ? 0.5f : 0.02f};
    reportRun("move_to_lowpass", run(
                                     sys, out, moves,
                                     [&](const Move& m) {
                                         FMOD_DSP_SetParameter(unit, FMOD_DSP_LOWPASS_CUTOFF,
                                                               m.to > m.from ? 20000.0f : 1000.0f);
                                     },
                                     [] {}, true));
    FMOD_System_Close(sys);
    return 0;
}
