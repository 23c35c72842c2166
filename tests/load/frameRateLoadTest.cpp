// The real program's frame loop under touch load: the program's testApp in the toolkit's
// window and frame loop (kitchen_load_app, under an X server of our own), fed by a tracker
// in this process over UDP at 60 frames a second — 20 cursors coming and going, then a
// burst of 200 — must keep its 60 frames a second, and raise every cursor's touch-down and
// touch-up, leaving none on the table.
#include <gtest/gtest.h>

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "XvfbSession.h"
#include "touchLedger.h"
#include "tuioScenario.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sleeping to the next frame overshoots by a little on a busy machine; a tenth below 60 is
// still a loop that keeps its rate, a loop that falls behind its frames is far below.
const double kLeastFramesPerSecond = 54;
// Frames not shown in the seven seconds of load: a tenth of a second's worth at most (a
// loop that cannot keep up under the 200 fingers misses thirty).
const int kMostMissedFrames = 6;
const double kFrameMs = 1000.0 / 60;

long long micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The load app as a child process; its stdout read line by line on a thread of ours.
class loadApp {
public:
    loadApp(const std::string& display, const std::string& log) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("KITCHEN_AUDIO_OUTPUT", "null", 1);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (!freopen(log.c_str(), "w", stderr)) _exit(126);
            execl(KITCHEN_LOAD_APP, KITCHEN_LOAD_APP, static_cast<char*>(nullptr));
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

TEST(kitchenUnderTouchLoad, KeepsSixtyFramesASecondAndEveryTouch) {
    XvfbSession xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "no X server";
    loadApp app(xvfb.display, "kitchen-load-app.log");
    int port = 0;
    ASSERT_TRUE(app.waitFor([&](const std::string& line) { return std::sscanf(line.c_str(), "port %d", &port) == 1; }, 60))
        << "the app did not start (see build/tests/kitchen-load-app.log)";
    ASSERT_GT(port, 0);
    // Frames on screen for a second before the tracker starts: the loop's rate at rest.
    ASSERT_TRUE(app.waitFor([](const std::string& line) { return line.rfind("frame 60 ", 0) == 0; }, 30));
    const long long restFrom = micros(Clock::now());
    std::this_thread::sleep_for(std::chrono::seconds(1));

    tuioScenario scenario;
    scenario.churn(20, 300);
    scenario.burst(200, 60);
    scenario.churn(20, 60);
    scenario.liftAll();
    const long long loadFrom = micros(Clock::now());
    scenario.send(port);
    const long long loadTo = micros(Clock::now());

    // Every cursor lifted, and a frame after it shows an empty table.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        touchLedger sofar;
        fillLedger(app.output(), sofar);
        if (sofar.complete(scenario.last) || Clock::now() > giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(app.stop(20)) << "the app did not leave cleanly on SIGTERM";

    const std::vector<std::string> lines = app.output();
    // Kept for a look at the frames when the rate falls short.
    if (FILE* out = std::fopen("kitchen-load-app.out", "w")) {
        for (const std::string& line : lines) std::fputs(line.c_str(), out);
        std::fclose(out);
    }
    touchLedger ledger;
    fillLedger(lines, ledger);
    for (const std::string& problem : ledger.problems(scenario.last)) ADD_FAILURE() << problem;
    EXPECT_EQ(ledger.downs(), int(scenario.last.size()));
    const std::vector<frameLine> frames = framesOf(lines);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().live, 0u) << "cursors left on the table";

    const rate rest = rateBetween(frames, restFrom, loadFrom);
    const rate load = rateBetween(frames, loadFrom, loadTo);
    RecordProperty("rest_fps", std::to_string(rest.framesPerSecond));
    RecordProperty("load_fps", std::to_string(load.framesPerSecond));
    RecordProperty("load_longest_frame_ms", std::to_string(load.longestFrameMs));
    std::printf("at rest %.1f frames/s, %d missed; under load %.1f frames/s, %d missed, longest frame %.1f ms, %zu cursors\n",
                rest.framesPerSecond, rest.missed, load.framesPerSecond, load.missed, load.longestFrameMs,
                scenario.last.size());
    EXPECT_LE(load.missed, kMostMissedFrames) << "longest frame under load " << load.longestFrameMs
                                              << " ms (every frame in build/tests/kitchen-load-app.out)";
    EXPECT_GE(load.framesPerSecond, kLeastFramesPerSecond)
        << "at rest the loop ran " << rest.framesPerSecond << " frames/s; longest frame under load "
        << load.longestFrameMs << " ms (every frame in build/tests/kitchen-load-app.out)";
}

}  // namespace
