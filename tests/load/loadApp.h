#pragma once
// The load app (the program's testApp in the real window and frame loop, telling on stdout
// what it did) as it is run, and what its lines say about the frame loop.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Program.h"
#include "touchLedger.h"

namespace loadtest {

using kitchenRun::Clock;
const double kFrameMs = 1000.0 / 60;

long long micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The load app's run: its mix to `audioOutput` (as KITCHEN_AUDIO_OUTPUT takes it), its
// sound count said at close, and what it tells on its standard output in `out`, apart from
// its log.
inline kitchenRun::Program::Options loadAppOptions(const std::string& audioOutput, const std::string& out) {
    kitchenRun::Program::Options options;
    options.env = {{"KITCHEN_AUDIO_OUTPUT", audioOutput}, {"KITCHEN_SOUND_COUNT", "1"}};
    options.out = out;
    return options;
}

struct frameLine {
    unsigned long number;
    long long micros;
    size_t live;
};

// "frame N T L" lines, in order.
std::vector<frameLine> framesOf(const std::vector<std::string>& lines) {
    std::vector<frameLine> frames;
    for (const std::string& line : lines) {
        frameLine f{};
        if (std::sscanf(line.c_str(), "frame %lu %lld %zu", &f.number, &f.micros, &f.live) == 3) frames.push_back(f);
    }
    return frames;
}

void fillLedger(const std::vector<std::string>& lines, touchLedger& ledger) {
    for (const std::string& line : lines) {
        char kind[8];
        int id;
        float x, y;
        if (std::sscanf(line.c_str(), "%7s %d %f %f", kind, &id, &x, &y) != 4) continue;
        if (std::strcmp(kind, "down") == 0) ledger.record('d', id, x, y);
        if (std::strcmp(kind, "up") == 0) ledger.record('u', id, x, y);
    }
}

struct rate {
    double framesPerSecond = 0;
    double longestFrameMs = 0;
    int missed = 0;  // frames not shown: a frame a whole period or more late misses one or more
    // Frames a whole period or more late, each once however late: a busy machine holds the
    // loop up now and then, and one such hold-up misses many frames at once, while a loop
    // that cannot keep up is late again and again.
    int late = 0;
    int shown = 0;
};

rate rateBetween(const std::vector<frameLine>& frames, long long from, long long to) {
    rate r;
    int count = 0;
    long long previous = -1;
    for (const frameLine& f : frames) {
        if (f.micros < from || f.micros > to) continue;
        ++count;
        if (previous >= 0) {
            const double ms = double(f.micros - previous) / 1000;
            r.longestFrameMs = std::max(r.longestFrameMs, ms);
            const long notShown = std::max(0L, std::lround(ms / kFrameMs) - 1);
            r.missed += int(notShown);
            r.late += notShown > 0;
        }
        previous = f.micros;
    }
    r.shown = count;
    r.framesPerSecond = double(count) / (double(to - from) / 1e6);
    return r;
}

}  // namespace loadtest
