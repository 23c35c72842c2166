// Peak memory of the instrument with every pot full (the thirteen loops dropped through the
// menu, two seconds played), against the size of the thirteen loops decoded — the engine
// keeps each decoded once, as stereo or mono 32-bit floats — and against the instrument
// before its first loop.
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "benchKitchen.h"
#include "ofUtils.h"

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

long decodedKb(const ofxMirelSHPMNode& root) {
    double bytes = 0;
    for (const ofxMirelSHPMNode* category : root.children)
        for (const ofxMirelSHPMNode* leaf : category->children) {
            SF_INFO info{};
            const std::string path = ofToDataPath(static_cast<const ofxMirelBeatNode*>(leaf)->fileName);
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            if (!file) continue;
            sf_close(file);
            bytes += double(info.frames) * (info.channels >= 2 ? 2 : 1) * sizeof(float);
        }
    return long(bytes / 1024);
}

}  // namespace

int main() {
    benchKitchen kitchen;
    const long before = statusKb("VmRSS");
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
    const long peak = statusKb("VmHWM");
    const long loops = decodedKb(*kitchen.app.kitchen.menu.root);
    report("memory_before_loops_kb", double(before), "kB");
    report("memory_peak_full_pots_kb", double(peak), "kB");
    report("memory_loops_decoded_kb", double(loops), "kB");
    report("memory_beyond_loops_kb", double(peak - before - loops), "kB");
    return 0;
}
