// The instrument through an audio device that fails: its sound server (a PulseAudio of the
// test's own) killed and started again, stopped for three seconds, or stopped when the
// program starts. The frame loop never waits for the device, the mix goes on through the
// silent output meanwhile, and the sound comes back once the server does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "DeviceRun.h"
#include "Levels.h"
#include "MixSession.h"

namespace {

using audioanalysis::AudioBuffer;
using Clock = DeviceRun::Clock;
using kitchenRun::pause;

constexpr int kRate = PulseServer::kRate;
// As the load tests ask of the frame loop on a busy machine.
constexpr int kLeastFramesPerSecond = 54;
constexpr double kLongestFrameWait = 0.1;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The first moment (seconds into the recording) that is not silent, from `from` on;
// negative when there is none.
double firstSound(const AudioBuffer& mix, double from = 0) {
    const std::vector<float> mono = mix.mono();
    for (size_t i = size_t(std::max(0.0, from * kRate)); i < mono.size(); ++i)
        if (std::fabs(mono[i]) > 1e-4f) return double(i) / kRate;
    return -1.0;
}

void expectFramesGoOn(const DeviceRun& run, Clock::time_point from, Clock::time_point to, const char* when) {
    const DeviceRun::Pace p = run.pace(from, to);
    EXPECT_GE(p.fewestPerSecond, kLeastFramesPerSecond)
        << "the fewest frames in a second " << when << ": " << p.fewestPerSecond << " (at least "
        << kLeastFramesPerSecond << ")";
    EXPECT_LE(p.longestWait, kLongestFrameWait) << "the longest wait for a frame " << when << ": "
                                                << p.longestWait * 1000 << " ms (at most "
                                                << kLongestFrameWait * 1000 << " ms)";
}

// Back within 2 s of the time the new server plays any stream.
TEST(KitchenDeviceLoss, AServerKilledAndStartedAgainIsPlayedThroughAgainWithinTwoSeconds) {
    DeviceRun run("kitchen-device-killed");
    ASSERT_TRUE(run.server.ready) << run.server.log();
    ASSERT_TRUE(run.record("before.raw"));
    ASSERT_TRUE(run.startProgram());
    pause(1.0);
    ASSERT_TRUE(run.hands.dropLoop(KitchenMap::kDrums, 0, {600, 150}));
    pause(2.0);

    const Clock::time_point killed = Clock::now();
    run.server.kill();
    pause(2.0);
    ASSERT_TRUE(run.server.restart()) << run.server.log();
    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(run.record("after.raw"));
    pause(4.0);
    const Clock::time_point end = Clock::now();
    ASSERT_TRUE(run.hands.key("Escape"));
    EXPECT_TRUE(run.program->waitForExit(10)) << run.program->ending() << "\n" << run.program->tail();
    run.endRecording();

    // When the first sound reached the recording: a restarted sink renders ahead at once,
    // so the recording's own time runs ahead of the clock's.
    const AudioBuffer after = run.monitor->read();
    const double heard = firstSound(after);
    ASSERT_GE(heard, 0.0) << "nothing heard in the " << after.seconds() << " s after the restart\n"
                          << run.program->tail();
    const double back = seconds(run.arrivedAt(size_t(heard * kRate)) - restarted);
    RecordProperty("sound_back_after_restart_ms", std::to_string(back * 1000));
    const double limit = 2.0 + PulseServer::kFirstBlockSeconds;
    EXPECT_LE(back, limit) << "the sound came back " << back << " s after the server was started again (at most "
                           << limit << " s, of which the new sink's first block takes "
                           << PulseServer::kFirstBlockSeconds << ")\n"
                           << run.program->tail();
    expectFramesGoOn(run, killed - std::chrono::seconds(1), end, "around the server's death and restart");
    EXPECT_EQ(run.program->count("the audio device was lost"), 1u) << run.program->tail();
    EXPECT_EQ(run.program->count("the audio device is back"), 1u) << run.program->tail();
}

TEST(KitchenDeviceLoss, AServerStoppedThreeSecondsIsPlayedThroughAgainWithinAFifthOfASecond) {
    DeviceRun run("kitchen-device-stopped");
    ASSERT_TRUE(run.server.ready) << run.server.log();
    ASSERT_TRUE(run.record("monitor.raw"));
    ASSERT_TRUE(run.startProgram());
    pause(1.0);
    ASSERT_TRUE(run.hands.dropLoop(KitchenMap::kDrums, 0, {600, 150}));
    pause(2.0);
    const Clock::time_point stopped = Clock::now();
    run.server.hold(true);
    pause(3.0);
    run.server.hold(false);
    const Clock::time_point resumed = Clock::now();
    pause(3.0);
    ASSERT_TRUE(run.hands.key("Escape"));
    EXPECT_TRUE(run.program->waitForExit(10)) << run.program->ending() << "\n" << run.program->tail();
    run.endRecording();

    // The sound after the stop's silence: when it reached the recording, against the
    // server's return (the recording's own time stands still with the server and races
    // when it resumes).
    const AudioBuffer mix = run.monitor->read();
    const double first = firstSound(mix);
    ASSERT_GE(first, 0.0) << "nothing was heard";
    // The longest silence after the first sound, and the frame that ends it.
    const long frames = long(mix.samples.size() / 2);
    long runStart = -1, holeStart = 0, holeLength = 0;
    for (long n = long(first * kRate); n < frames; ++n) {
        if (std::fmax(std::fabs(mix.at(n, 0)), std::fabs(mix.at(n, 1))) > 1e-5f) {
            runStart = -1;
            continue;
        }
        if (runStart < 0) runStart = n;
        if (n - runStart + 1 > holeLength) {
            holeStart = runStart;
            holeLength = n - runStart + 1;
        }
    }
    ASSERT_LT(holeStart + holeLength, frames) << "the sound never came back after the stop";
    const double hole = double(holeLength) / kRate;
    const double back = seconds(run.arrivedAt(size_t(holeStart + holeLength)) - resumed);
    RecordProperty("sound_back_after_return_ms", std::to_string(back * 1000));
    EXPECT_LE(back, 0.2) << "the sound came back " << back * 1000 << " ms after the server's return (at most 200 ms; "
                         << "the hole around the stop " << hole << " s)\n"
                         << run.program->tail();
    expectFramesGoOn(run, stopped - std::chrono::seconds(1), resumed + std::chrono::seconds(2), "around the stop");
}

TEST(KitchenDeviceLoss, AProgramStartedWhileTheServerIsStoppedRunsOnAndPlaysOnceItResumes) {
    DeviceRun run("kitchen-device-late");
    ASSERT_TRUE(run.server.ready) << run.server.log();
    ASSERT_TRUE(run.record("monitor.raw"));
    run.server.hold(true);
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(run.startProgram());
    // Past the first frames, which load the kitchen's images.
    ASSERT_TRUE(run.program->waitFor([](const std::string& line) { return line.rfind("frame 30 ", 0) == 0; }, 10))
        << "no frames while the server is stopped\n" << run.program->tail();
    ASSERT_TRUE(run.hands.dropLoop(KitchenMap::kDrums, 0, {600, 150}));
    const Clock::time_point playing = Clock::now();
    pause(3.0);
    const Clock::time_point resumed = Clock::now();
    run.server.hold(false);
    pause(3.0);
    ASSERT_TRUE(run.hands.key("Escape"));
    EXPECT_TRUE(run.program->waitForExit(10)) << run.program->ending() << "\n" << run.program->tail();
    run.endRecording();

    const std::vector<loadtest::frameLine> frames = loadtest::framesOf(run.program->printed());
    ASSERT_FALSE(frames.empty()) << "no frame at all while the server was stopped\n" << run.program->tail();
    const double firstFrame = (frames.front().micros - loadtest::micros(started)) / 1e6;
    RecordProperty("first_frame_s", std::to_string(firstFrame));
    EXPECT_LT(firstFrame, 7.0) << "the first frame came " << firstFrame << " s after the start (the device is waited for 5 s at most)";
    expectFramesGoOn(run, playing, resumed, "while the server was stopped");
    EXPECT_GE(firstSound(run.monitor->read()), 0.0) << "the drums were never heard\n" << run.program->tail();
    EXPECT_EQ(run.program->count("the audio device does not answer"), 1u) << run.program->tail();
    EXPECT_EQ(run.program->count("the audio device answers"), 1u) << run.program->tail();
}

// Leaving while the server is stopped: the device's calls may never return, and the program
// still leaves, cleanly and soon.
TEST(KitchenDeviceLoss, AProgramLeavesCleanlyWhileTheServerIsStopped) {
    DeviceRun run("kitchen-device-leave");
    ASSERT_TRUE(run.server.ready) << run.server.log();
    ASSERT_TRUE(run.startProgram());
    pause(1.0);
    ASSERT_TRUE(run.hands.dropLoop(KitchenMap::kDrums, 0, {600, 150}));
    pause(1.0);
    run.server.hold(true);
    pause(1.0);
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(run.hands.key("Escape"));
    EXPECT_TRUE(run.program->waitForExit(10)) << run.program->ending() << "\n" << run.program->tail();
    const double took = seconds(Clock::now() - asked);
    RecordProperty("exit_s", std::to_string(took));
    EXPECT_LT(took, 4.0) << "the program took " << took << " s to leave (at most 4 s)";
    run.server.hold(false);
}

}  // namespace
