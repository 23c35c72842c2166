// The instrument through the audio device on a machine kept busy: a busy loop at normal
// priority on every processor, as a camera tracker keeps it, for the whole performance. Loops
// dropped 20 s apart over most of a minute play without a hole and start a whole number of
// beats apart, within a millisecond: the audio thread, real-time, is not starved. Where the
// system refuses real-time scheduling, the test says so.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "DeviceRun.h"
#include "DeviceStarts.h"
#include "Levels.h"
#include "MixSession.h"

namespace {

using audioanalysis::AudioBuffer;
using Clock = DeviceRun::Clock;
using kitchenRun::pause;

constexpr double kBeat = MixSession::kBeat;
constexpr int kRate = PulseServer::kRate;
constexpr double kOnBeat = 0.001;
constexpr double kLongestSilence = 0.002;

// One spinning process per processor, ended with the test.
class BusyMachine {
public:
    BusyMachine() {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < processors; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (volatile unsigned long n = 0;; n = n + 1) {
                }
            }
            if (pid > 0) spinners.push_back(pid);
        }
    }
    ~BusyMachine() {
        for (pid_t pid : spinners) kill(pid, SIGKILL);
        for (pid_t pid : spinners) waitpid(pid, nullptr, 0);
    }
    std::vector<pid_t> spinners;
};

TEST(KitchenDeviceBusy, LoopsDroppedTwentySecondsApartOnABusyMachineHaveNoHoleAndKeepTheBeat) {
    DeviceRun run("kitchen-device-busy");
    ASSERT_TRUE(run.server.ready) << run.server.log();
    ASSERT_TRUE(run.record("monitor.raw"));
    ASSERT_TRUE(run.startProgram());
    pause(1.0);
    BusyMachine busy;
    RecordProperty("busy_loops", std::to_string(busy.spinners.size()));
    pause(1.0);

    const KitchenMap::Point pot = KitchenMap::pot(0);
    ASSERT_TRUE(run.hands.dropLoop(KitchenMap::kDrums, 0, {600, 150}));
    const Clock::time_point drumsDropped = Clock::now();
    auto dropAt = [&](int kind, int leaf, KitchenMap::Point to, Clock::time_point when) {
        std::this_thread::sleep_until(when - std::chrono::seconds(2));
        EXPECT_TRUE(run.hands.dropLoop(kind, leaf, to, false));
        std::this_thread::sleep_until(when);
        EXPECT_TRUE(run.hands.release());
        return Clock::now();
    };
    const Clock::time_point bassDropped =
        dropAt(KitchenMap::kBass, 0, {420, 170}, drumsDropped + std::chrono::seconds(20));
    const Clock::time_point leadDropped =
        dropAt(KitchenMap::kLead, 1, KitchenMap::offset(pot, 120, 0), drumsDropped + std::chrono::seconds(40));
    pause(kBeat + 3.0);
    ASSERT_TRUE(run.hands.key("Escape"));
    EXPECT_TRUE(run.program->waitForExit(10)) << run.program->ending() << "\n" << run.program->tail();
    run.endRecording();

    const size_t refused = run.program->count("real-time scheduling was refused");
    RecordProperty("realtime_refused", refused ? "yes" : "no");
    if (refused) std::cout << "real-time scheduling was refused here: the audio thread ran at normal priority\n";
    const size_t underruns = run.server.underruns();
    RecordProperty("server_underruns", std::to_string(underruns));
    const std::string dry = " (the server found the program's stream run dry " + std::to_string(underruns) +
                            " times; real-time scheduling " + (refused ? "refused" : "granted") + ")";

    const AudioBuffer mix = run.monitor->read();
    const std::vector<float> heard = mix.mono();
    double first = -1;
    for (size_t i = 0; i < heard.size() && first < 0; ++i)
        if (std::fabs(heard[i]) > 1e-4f) first = double(i) / kRate;
    ASSERT_GE(first, 0.0) << "nothing was heard" << dry;
    const std::vector<deviceStarts::Start> starts =
        deviceStarts::find(heard, first, drumsDropped, bassDropped, leadDropped, dry);
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_TRUE(starts[1].at >= 0.0 && starts[2].at >= 0.0);
    // The drums start a few seconds into the device's stream, while its clock still learns the
    // device's rate; their starts again, and every later start, keep to one grid within 1 ms.
    deviceStarts::expectWholeAndOnOneGrid(mix, deviceStarts::withRestarts(heard, starts, dry), kLongestSilence,
                                          kOnBeat, dry, starts[0].at + 1.0);
}

}  // namespace
