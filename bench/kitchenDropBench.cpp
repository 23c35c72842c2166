// A drop: the release of a menu copy over a pot, which builds the loop and loads its file.
// The kitchen has its files decoded in the background from its start; the drops come two
// seconds later, as a performer's first drop comes after the title, and find them decoded.
// Later drops of the same files find them in the sound system's cache. Microseconds of the
// release alone, the median and the slowest; a frame lasts 16 667.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchKitchen.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kCachedRounds = 4;

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.1f %s\n", name, value, unit); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main() {
    benchKitchen kitchen;
    for (const std::string& file : kitchen.loopFiles())
        if (benchKitchen::decodedBytes(file) <= 0) {
            std::fprintf(stderr, "kitchen_drop: no loop to load in %s\n", file.c_str());
            return 1;
        }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Every drop lands at the top of the pot in view, clear of the menu's nodes.
    const ofVec3f centre = benchKitchen::visiblePotCentre();
    const float x = centre.x, y = centre.y - 0.55f * float(centre.y);

    std::vector<double> first, cached;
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
                (round > 0 ? cached : first).push_back(us);
            }
        }
    }
    report("drop_first_load_us", median(first), "us");
    report("drop_first_load_max_us", maximum(first), "us");
    report("drop_cached_us", median(cached), "us");
    report("drop_cached_max_us", maximum(cached), "us");
    return 0;
}
