// The real program's frame loop under touch load: the program's testApp in the toolkit's
// window and frame loop (kitchen_load_app, under an X server of our own), fed by a tracker
// in this process over UDP at 60 frames a second — 20 cursors coming and going, then a
// burst of 200 — must keep its 60 frames a second, and raise every cursor's touch-down and
// touch-up, leaving none on the table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "XvfbSession.h"
#include "loadApp.h"
#include "touchLedger.h"
#include "tuioScenario.h"

namespace {

using namespace loadtest;
// Sleeping to the next frame overshoots by a little on a busy machine; a tenth below 60 is
// still a loop that keeps its rate, a loop that falls behind its frames is far below.
const double kLeastFramesPerSecond = 54;
// Frames late under load, each once however late, as a share of the frames shown: a busy
// machine holds a loop up now and then (a hold-up of 140 ms misses eight frames at once; with
// another program taking the two cores, 8 of 410 frames came late), while a loop that cannot
// keep up under the 200 fingers misses thirty in seven seconds.
const double kMostLateShare = 0.05;

TEST(kitchenUnderTouchLoad, KeepsSixtyFramesASecondAndEveryTouch) {
    XvfbSession xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "no X server";
    // Every frame stays in build/tests/kitchen-load-app.out, for a look when the rate falls short.
    kitchenRun::Program app(KITCHEN_LOAD_APP, xvfb.display, "kitchen-load-app.log",
                            loadAppOptions("null", "kitchen-load-app.out"));
    int port = 0;
    ASSERT_TRUE(
        app.waitFor([&](const std::string& line) { return std::sscanf(line.c_str(), "port %d", &port) == 1; }, 60))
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
        fillLedger(app.printed(), sofar);
        if (sofar.complete(scenario.last) || Clock::now() > giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(app.stop(20)) << "the app did not leave cleanly on SIGTERM";

    const std::vector<std::string> lines = app.printed();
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
    RecordProperty("load_late_frames", std::to_string(load.late));
    std::printf(
        "at rest %.1f frames/s, %d missed; under load %.1f frames/s, %d late, %d missed, longest frame %.1f ms, "
        "%zu cursors\n",
        rest.framesPerSecond, rest.missed, load.framesPerSecond, load.late, load.missed, load.longestFrameMs,
        scenario.last.size());
    EXPECT_LE(load.late, kMostLateShare * load.shown)
        << load.late << " of " << load.shown << " frames late under load against at most " << kMostLateShare * 100
        << "% (" << load.missed << " missed, longest frame " << load.longestFrameMs
        << " ms; every frame in build/tests/kitchen-load-app.out)";
    EXPECT_GE(load.framesPerSecond, kLeastFramesPerSecond)
        << load.framesPerSecond << " frames/s under load against at least " << kLeastFramesPerSecond
        << "; at rest the loop ran " << rest.framesPerSecond << " frames/s; longest frame under load "
        << load.longestFrameMs << " ms (every frame in build/tests/kitchen-load-app.out)";
}

}  // namespace
