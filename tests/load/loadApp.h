#pragma once
// The load app (the program's testApp in the real window and frame loop, telling on stdout
// what it did) as a child process, and what its lines say about the frame loop.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "touchLedger.h"

namespace loadtest {

using Clock = std::chrono::steady_clock;
const double kFrameMs = 1000.0 / 60;

long long micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The load app as a child process; its stdout read line by line on a thread of ours. The
// mix goes to `audioOutput` (as KITCHEN_AUDIO_OUTPUT takes it); `executable` may be a link
// to the app under another name (the window is named after it).
class loadApp {
public:
    loadApp(const std::string& display, const std::string& log, const std::string& audioOutput = "null",
            const std::string& executable = KITCHEN_LOAD_APP) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("KITCHEN_AUDIO_OUTPUT", audioOutput.c_str(), 1);
            setenv("KITCHEN_SOUND_COUNT", "1", 1);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (!freopen(log.c_str(), "w", stderr)) _exit(126);
            execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        reader = std::thread([this, fd = out[0]] {
            FILE* in = fdopen(fd, "r");
            char* line = nullptr;
            size_t size = 0;
            while (in && getline(&line, &size, in) > 0) {
                std::lock_guard<std::mutex> hold(lock);
                lines.emplace_back(line);
            }
            std::free(line);
            if (in) std::fclose(in);
        });
    }
    ~loadApp() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (reader.joinable()) reader.join();
    }
    loadApp(const loadApp&) = delete;
    loadApp& operator=(const loadApp&) = delete;

    std::vector<std::string> output() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }

    // Waits until a line satisfies want, or gives up after seconds.
    template <class Want>
    bool waitFor(Want want, int seconds) {
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < giveUp) {
            for (const std::string& line : output())
                if (want(line)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // SIGTERM, the way the toolkit leaves cleanly; true for a clean exit in time.
    bool stop(int seconds) {
        kill(pid, SIGTERM);
        for (int i = 0; i < seconds * 50; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    pid_t pid = -1;

private:
    bool exited = false;
    std::thread reader;
    std::mutex lock;
    std::vector<std::string> lines;
};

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
    int missed = 0;  // frames that came a whole period or more late: a frame not shown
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
            r.missed += std::max(0L, std::lround(ms / kFrameMs) - 1);
        }
        previous = f.micros;
    }
    r.framesPerSecond = double(count) / (double(to - from) / 1e6);
    return r;
}

}  // namespace loadtest
