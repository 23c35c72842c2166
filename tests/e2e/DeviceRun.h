#pragma once
// The program's testApp in its real window (the load app, under the program's name, telling
// its frames on its standard output), its mix going to the default audio device: a
// PulseAudio server of the test's own, whose sink's monitor is recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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
    ~DeviceRun() { endRecording(); }

    // A new recording of the monitor; meanwhile its growth is noted every 5 ms, which tells
    // when each of its samples arrived.
    bool record(const std::string& file) {
        endRecording();
        monitor = std::make_unique<MonitorRecording>(server, work / file);
        grown.clear();
        watching = true;
        watcher = std::thread([this] {
            while (watching) {
                std::error_code none;
                const auto bytes = std::filesystem::file_size(monitor->file, none);
                if (!none) grown.push_back({Clock::now(), size_t(bytes / (2 * sizeof(float)))});
                kitchenRun::pause(0.005);
            }
        });
        return monitor->recording;
    }
    // Ends the recording; its growth is kept.
    void endRecording() {
        watching = false;
        if (watcher.joinable()) watcher.join();
        if (monitor) monitor->stop();
    }
    // When the recording first held `frame`; the end of time when it never did.
    Clock::time_point arrivedAt(size_t frame) const {
        for (const Growth& g : grown)
            if (g.frames > frame) return g.at;
        return Clock::time_point::max();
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

private:
    struct Growth {
        Clock::time_point at;
        size_t frames;
    };
    std::vector<Growth> grown;  // the watcher's, read once it has ended
    std::atomic<bool> watching{false};
    std::thread watcher;
};
