// The engine's mixing cost: twelve 16 s loops, each through its own low-pass, rendered
// offline, as a multiple of real time; beside it sox mixing and low-pass-filtering the same
// twelve files in the same run. Then the time of a CreateSound of a 16 s AIFF, first
// (decoded) and again (cached). The loops are the data folder's when there are twelve,
// else twelve made here.
#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engineOffline.h"
#include "fmod.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLoops = 12;
constexpr double kSeconds = 16.0;
constexpr int kMixRate = 48000;
constexpr int kBlock = 256;

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.3f %s\n", name, value, unit); }

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double childSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A 16 s stereo loop at 44.1 kHz, 16-bit AIFF: a few detuned partials under a beat envelope.
void writeLoop(const std::string& path, int index) {
    const int rate = 44100;
    const int frames = int(kSeconds * rate);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return;
    std::vector<float> samples(size_t(frames) * 2);
    const double base = 55.0 * (1 + index % 6);
    for (int f = 0; f < frames; ++f) {
        double t = double(f) / rate;
        double beat = std::exp(-8.0 * std::fmod(t, 0.5));
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(2 * M_PI * base * h * (1 + 0.001 * h) * t) / h;
        samples[2 * size_t(f)] = float(0.2 * beat * v);
        samples[2 * size_t(f) + 1] = float(0.2 * beat * v * 0.9);
    }
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

std::vector<std::string> loopFiles() {
    std::vector<std::string> files;
    const fs::path data = fs::path(KITCHEN_DATA_DIR) / "sound";
    if (fs::is_directory(data))
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().extension() == ".aif") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    if (files.size() >= size_t(kLoops)) {
        files.resize(kLoops);
        return files;
    }
    files.clear();
    fs::create_directories(BENCH_WORK_DIR);
    for (int i = 0; i < kLoops; ++i) {
        std::string path = std::string(BENCH_WORK_DIR) + "/loop" + std::to_string(i) + ".aif";
        if (!fs::exists(path)) writeLoop(path, i);
        files.push_back(path);
    }
    return files;
}

float cutoffOf(int i) { return 400.0f + 500.0f * float(i); }

// Renders kSeconds of the twelve loops, each looping through its own low-pass, with the
// per-frame volume updates and sound-system update the program makes at 60 frames a second.
double engineRealTime(const std::vector<std::string>& files) {
    FMOD_SYSTEM* sys = nullptr;
    FMOD_System_Create(&sys);
    engineInitOffline(sys, 32, kMixRate);
    std::vector<FMOD_CHANNEL*> channels;
    for (size_t i = 0; i < files.size(); ++i) {
        FMOD_SOUND* sound = nullptr;
        if (FMOD_System_CreateSound(sys, files[i].c_str(), FMOD_SOFTWARE, nullptr, &sound) != FMOD_OK) {
            std::fprintf(stderr, "engine_mix: cannot load %s\n", files[i].c_str());
            std::exit(1);
        }
        FMOD_CHANNEL* channel = nullptr;
        FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel);
        FMOD_Channel_SetMode(channel, FMOD_LOOP_NORMAL);
        FMOD_DSP* dsp = nullptr;
        FMOD_System_CreateDSPByType(sys, FMOD_DSP_TYPE_LOWPASS, &dsp);
        FMOD_DSP_SetParameter(dsp, FMOD_DSP_LOWPASS_CUTOFF, cutoffOf(int(i)));
        FMOD_Channel_AddDSP(channel, dsp, nullptr);
        channels.push_back(channel);
    }
    FMOD_System_Update(sys);

    const long total = long(kSeconds * kMixRate);
    const long framePeriod = kMixRate / 60;
    std::vector<float> out(2 * kBlock);
    long nextFrame = 0;
    const double start = threadSeconds();
    for (long done = 0; done < total; done += kBlock) {
        if (done >= nextFrame) {
            for (size_t i = 0; i < channels.size(); ++i)
                FMOD_Channel_SetVolume(channels[i], 0.5f + 0.3f * float(std::sin(double(done) / kMixRate + double(i))));
            FMOD_System_Update(sys);
            nextFrame += framePeriod;
        }
        engineRenderOffline(sys, out.data(), kBlock);
    }
    const double spent = threadSeconds() - start;
    FMOD_System_Close(sys);
    return kSeconds / spent;
}

// sox: each file through two biquad low-passes (24 dB per octave, as the engine's unit),
// mixed, resampled to the mix rate, thrown away. Returns {CPU, wall} multiples of real time.
bool soxRealTime(const std::vector<std::string>& files, double& cpu, double& wall) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) return false;
    std::string command = "sox -m";
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string cutoff = std::to_string(int(cutoffOf(int(i))));
        command += " \"|sox '" + files[i] + "' -p lowpass " + cutoff + " lowpass " + cutoff + "\"";
    }
    command += " -n rate " + std::to_string(kMixRate) + " 2>/dev/null";
    const double cpuBefore = childSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return false;
    const double wallSpent = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    cpu = kSeconds / (childSeconds() - cpuBefore);
    wall = kSeconds / wallSpent;
    return true;
}

bool createSoundTimes(const std::string& file) {
    FMOD_SYSTEM* sys = nullptr;
    FMOD_System_Create(&sys);
    engineInitOffline(sys, 32, kMixRate);
    FMOD_SOUND* sound = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    const bool first = FMOD_System_CreateSound(sys, file.c_str(), FMOD_SOFTWARE, nullptr, &sound) == FMOD_OK;
    auto t1 = std::chrono::steady_clock::now();
    const bool again = FMOD_System_CreateSound(sys, file.c_str(), FMOD_SOFTWARE, nullptr, &sound) == FMOD_OK;
    auto t2 = std::chrono::steady_clock::now();
    FMOD_System_Close(sys);
    if (!first || !again) {
        std::fprintf(stderr, "engine_mix: cannot load %s\n", file.c_str());
        return false;
    }
    report("engine_create_sound_16s_first", std::chrono::duration<double, std::milli>(t1 - t0).count(), "ms");
    report("engine_create_sound_16s_cached", std::chrono::duration<double, std::milli>(t2 - t1).count(), "ms");
    return true;
}

}  // namespace

int main() {
    const std::vector<std::string> files = loopFiles();
    report("engine_mix_12_loops_lowpass", engineRealTime(files), "x_realtime");
    double cpu = 0, wall = 0;
    if (soxRealTime(files, cpu, wall)) {
        report("sox_mix_12_loops_lowpass_cpu", cpu, "x_realtime");
        report("sox_mix_12_loops_lowpass_wall", wall, "x_realtime");
    } else {
        std::fprintf(stderr, "engine_mix: sox is not available, no comparison\n");
    }
    return createSoundTimes(files.front()) ? 0 : 1;
}
