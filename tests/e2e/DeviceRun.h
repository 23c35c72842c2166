#pragma once
// The program's testApp in its real window (the load app, under the program's name, telling
// its frames on its standard output), its mix going to the default audio device: a
// PulseAudio server of the test's own, whose sink's monitor is recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "KitchenMap.h"
#include "MonitorRecording.h"
#include "Performer.h"
#include "Program.h"
#include "PulseServer.h"
#include "XvfbSession.h"
#include "loadApp.h"

struct DeviceRun {
    using Clock = kitchenRun::Clock;

    explicit DeviceRun(const std::string& name)
        : work(std::filesystem::absolute(name)), server(work / "pulse"), hands(xvfb.display) {}

    // The program started, with the server as it is (a stopped one included).
    bool startProgram() {
        if (xvfb.display.empty()) return false;
        kitchenRun::Program::Options options = loadtest::loadAppOptions("", (work / "app.out").string());
        for (const auto& [name, value] : server.environment()) options.env[name] = value;
        program = std::make_unique<kitchenRun::Program>(KITCHEN_LOAD_APP_AS_PROGRAM, xvfb.display,
                                                        work / "app.log", options);
        return hands.findWindow();
    }
    bool record(const std::string& file) {
        monitor = std::make_unique<MonitorRecording>(server, work / file);
        recordedFrom = Clock::now();
        return monitor->recording;
    }

    // The frames told from `from` to `to`, per whole second, fewest first; and the longest
    // wait between two frames in that time, in seconds.
    struct Pace {
        int fewestPerSecond = 0;
        double longestWait = 0;
    };
    Pace pace(Clock::time_point from, Clock::time_point to) const {
        const std::vector<loadtest::frameLine> frames = loadtest::framesOf(program->printed());
        const long long a = loadtest::micros(from), b = loadtest::micros(to);
        Pace p;
        p.fewestPerSecond = 1 << 30;
        for (long long second = a; second + 1000000 <= b; second += 1000000) {
            int n = 0;
            for (const loadtest::frameLine& f : frames) n += f.micros >= second && f.micros < second + 1000000;
            p.fewestPerSecond = std::min(p.fewestPerSecond, n);
        }
        long long last = a;
        for (const loadtest::frameLine& f : frames) {
            if (f.micros < a || f.micros > b) continue;
            p.longestWait = std::max(p.longestWait, (f.micros - last) / 1e6);
            last = f.micros;
        }
        p.longestWait = std::max(p.longestWait, (b - last) / 1e6);
        return p;
    }

    std::filesystem::path work;
    PulseServer server;
    XvfbSession xvfb;
    Performer hands;
    std::unique_ptr<kitchenRun::Program> program;
    std::unique_ptr<MonitorRecording> monitor;
    Clock::time_point recordedFrom;
};
