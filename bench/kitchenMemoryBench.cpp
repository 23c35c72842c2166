// Peak memory of the instrument with every pot full (the thirteen loops dropped through the
// menu, two seconds played), against the size of the thirteen loops decoded — the engine
// keeps each decoded once, as stereo or mono 32-bit floats — and against the instrument
// with every loop decoded before its first drop: what the full pots take beyond the loops.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "benchKitchen.h"
#include "ofSoundPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.0f %s\n", name, value, unit); }

// A size from /proc/self/status, in kB: VmHWM the peak resident size so far, VmRSS the
// resident size now.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
    return -1;
}

}  // namespace

int main() {
    benchKitchen kitchen;
    // The kitchen has its loops decoded in the background from its setup on. A load waits
    // for its file's decoding, and the decoded samples stay once the player lets go: loaded
    // once each, every loop is decoded when the program's own size is taken.
    double loopBytes = 0;
    for (const std::string& file : kitchen.loopFiles()) {
        const double bytes = benchKitchen::decodedBytes(file);
        if (bytes <= 0) {
            std::fprintf(stderr, "kitchen_memory: no loop to decode in %s\n", file.c_str());
            return 1;
        }
        loopBytes += bytes;
        ofSoundPlayer player;
        player.loadSound(file);
        player.unloadSound();
    }
    const long preloaded = statusKb("VmRSS");
    if (!kitchen.fillEveryPot()) {
        std::fprintf(stderr, "kitchen_memory: the pots did not take every loop\n");
        return 1;
    }
    const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        kitchen.update();
        kitchen.draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const int playing = kitchen.loopsPlaying();
    if (playing != 12) {
        std::fprintf(stderr, "kitchen_memory: %d loops play, not one of each kind in every pot\n", playing);
        return 1;
    }
    const long peak = statusKb("VmHWM");
    const long loops = long(loopBytes / 1024);
    report("memory_preloaded_kb", double(preloaded), "kB");
    report("memory_peak_full_pots_kb", double(peak), "kB");
    report("memory_loops_decoded_kb", double(loops), "kB");
    report("memory_without_loops_kb", double(preloaded - loops), "kB");
    report("memory_beyond_loops_kb", double(peak - preloaded), "kB");
    return 0;
}
