// From a pointer's move to the volume heard through the audio device: the engine plays into
// a PulseAudio server of the benchmark's own (a null sink at 48 kHz, through ALSA's pulse
// plugin, as on a desktop), whose monitor is recorded. A loop of constant level has its gain
// set every frame (60 Hz, as the pot does), and at random moments between frames the move
// takes it between 0.2 and 1. Where in the recording a moment falls is learnt from the
// recording's growth, read every millisecond: the smallest lag, just after a write, places
// the sink's samples on the steady clock. Milliseconds from the move to the first sample a
// tenth of the way to the new level: median and slowest of 120 moves. BENCH_BUSY=1 keeps a
// busy loop at normal priority on every processor meanwhile.
#include <signal.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MonitorRecording.h"
#include "PulseServer.h"
#include "fmod.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRate = PulseServer::kRate;
constexpr int kMoves = 120;
constexpr auto kFrame = std::chrono::microseconds(16667);

double since(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string writeLevel(const std::string& path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples(kRate, 0.5f);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    sf_writef_float(file, samples.data(), kRate);
    sf_close(file);
    return path;
}

std::vector<pid_t> busyLoops() {
    std::vector<pid_t> pids;
    for (long i = 0; i < sysconf(_SC_NPROCESSORS_ONLN); ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (volatile unsigned long n = 0;; n = n + 1) {
            }
        }
        if (pid > 0) pids.push_back(pid);
    }
    return pids;
}

}  // namespace

int main() {
    const fs::path folder = fs::path(BENCH_WORK_DIR) / "device-latency";
    PulseServer server(folder / "pulse");
    if (!server.ready) {
        std::fprintf(stderr, "device_latency: the PulseAudio server did not start\n%s", server.log().c_str());
        return 1;
    }
    for (const auto& [name, value] : server.environment()) setenv(name.c_str(), value.c_str(), 1);
    MonitorRecording monitor(server, folder / "monitor.raw");
    if (!monitor.recording) {
        std::fprintf(stderr, "device_latency: parec records nothing from the sink's monitor\n");
        return 1;
    }
    // Where sample 0 of the recording was played: the least of (now - frames recorded).
    std::atomic<bool> learning{true};
    double earliest = 1e300;
    const Clock::time_point t0 = Clock::now();
    std::thread learn([&] {
        while (learning) {
            std::error_code none;
            const auto bytes = fs::file_size(monitor.file, none);
            if (!none) earliest = std::min(earliest, since(t0, Clock::now()) - double(bytes / 8) / kRate);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<pid_t> busy;
    if (std::getenv("BENCH_BUSY")) busy = busyLoops();

    FMOD_SYSTEM* sys = nullptr;
    FMOD_System_Create(&sys);
    if (FMOD_System_Init(sys, 32, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) return 1;
    FMOD_SOUND* sound = nullptr;
    FMOD_System_CreateSound(sys, writeLevel((folder / "level.wav").string()).c_str(), FMOD_SOFTWARE | FMOD_LOOP_NORMAL,
                            nullptr, &sound);
    FMOD_CHANNEL* channel = nullptr;
    FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel);
    float volume = 0.2f;
    FMOD_Channel_SetVolume(channel, volume);
    // The device takes the mix once its stream plays.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    struct Move {
        double at;  // seconds since t0
        float from, to;
    };
    std::vector<Move> moves;
    std::mt19937 random(7);
    Clock::time_point next = Clock::now();
    for (int i = 0; i < kMoves; ++i) {
        std::this_thread::sleep_until(next + std::chrono::microseconds(random() % 16667));
        const float to = i % 2 ? 0.2f : 1.0f;
        moves.push_back({since(t0, Clock::now()), 0.5f * volume, 0.5f * to});
        volume = to;
        for (int frames = 0; frames < 6; ++frames) {
            next += kFrame;
            std::this_thread::sleep_until(next);
            FMOD_Channel_SetVolume(channel, volume);
            FMOD_System_Update(sys);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (pid_t pid : busy) kill(pid, SIGKILL);
    for (pid_t pid : busy) waitpid(pid, nullptr, 0);
    learning = false;
    learn.join();
    FMOD_System_Close(sys);
    monitor.stop();

    const audioanalysis::AudioBuffer heard = monitor.read();
    const size_t frames = heard.samples.size() / 2;
    std::vector<double> ms;
    for (const Move& m : moves) {
        const float threshold = m.from + 0.1f * (m.to - m.from);
        for (size_t n = size_t(std::max(0.0, (m.at - earliest) * kRate)); n < frames; ++n)
            if ((m.to > m.from) == (std::fabs(heard.at(long(n), 0)) > threshold)) {
                ms.push_back((earliest + double(n) / kRate - m.at) * 1000.0);
                break;
            }
    }
    if (ms.size() != kMoves) {
        std::fprintf(stderr, "device_latency: %zu of %d changes were heard\n", ms.size(), kMoves);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    const char* load = busy.empty() ? "" : "_busy";
    std::printf("bench device_move_to_volume%s_median_ms %.2f ms\n", load, ms[ms.size() / 2]);
    std::printf("bench device_move_to_volume%s_max_ms %.2f ms\n", load, ms.back());
    return 0;
}
