// A drop: the release of a menu copy over a pot, which builds the loop and loads its file.
// The very first drop also opens the sound system; every other file's first drop decodes
// it; later drops of the same files find it decoded. Microseconds of the release alone,
// the median and the slowest; a frame lasts 16 667. Beside them, the time this machine
// takes to write fresh memory the size of one decoded loop: the part of a first load that
// no decoder avoids (in a virtual machine the host backs each new page at its first write).
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "benchKitchen.h"
#include "ofUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kCachedRounds = 4;

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.1f %s\n", name, value, unit); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Decoded as the engine keeps it: 32-bit floats, one or two channels.
size_t decodedFloats(const std::string& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(ofToDataPath(file).c_str(), SFM_READ, &info);
    if (!sound) return 0;
    sf_close(sound);
    return size_t(info.frames) * (info.channels >= 2 ? 2 : 1);
}

// Thirteen fresh buffers written once each, all kept as the engine keeps its loops.
double freshMemoryUs(size_t floats) {
    std::list<std::vector<float>> kept;
    std::vector<double> us;
    for (int i = 0; i < 13; ++i) {
        const Clock::time_point t0 = Clock::now();
        kept.emplace_back(floats, 0.5f);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return median(us);
}

}  // namespace

int main() {
    benchKitchen kitchen;
    // Every drop lands at the top of the pot in view, clear of the menu's nodes.
    const ofVec3f centre = benchKitchen::visiblePotCentre();
    const float x = centre.x, y = centre.y - 0.55f * float(centre.y);

    std::vector<double> opening, first, cached;
    for (int round = 0; round <= kCachedRounds; ++round) {
        for (int category = 0; category < benchKitchen::kCategories; ++category) {
            for (int leaf = 0; leaf < benchKitchen::leavesOf(category); ++leaf) {
                const int before = kitchen.loopsInPots();
                kitchen.pressLeaf(category, leaf);
                kitchen.drag(x, y);
                const Clock::time_point t0 = Clock::now();
                kitchen.release(x, y);
                const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
                if (kitchen.loopsInPots() != before + 1) {
                    std::fprintf(stderr, "kitchen_drop: the pot did not take the loop\n");
                    return 1;
                }
                (round > 0 ? cached : opening.empty() ? opening : first).push_back(us);
            }
        }
    }
    report("drop_opening_sound_system_us", opening.front(), "us");
    report("drop_first_load_us", median(first), "us");
    report("drop_first_load_max_us", maximum(first), "us");
    report("drop_cached_us", median(cached), "us");
    report("drop_cached_max_us", maximum(cached), "us");
    const auto* leaf = static_cast<const ofxMirelBeatNode*>(kitchen.app.kitchen.menu.root->children[0]->children[0]);
    report("drop_reference_fresh_loop_memory_us", freshMemoryUs(decodedFloats(leaf->fileName)), "us");
    return 0;
}
