#pragma once
// What a tracker reports, frame by frame, for a stretch of play: which cursors are on the
// table and where. Session ids are never reused, so each id has one life: one touch-down,
// one touch-up at its last position. Positions stay in the part of the table above the
// menu's root, where touches press the pot and the background (which load the kitchen)
// but never open the menu nor drop a loop (which would load files instead).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "oscTestPackets.h"

class tuioScenario {
public:
    explicit tuioScenario(unsigned seed = 1) : random(seed) {}

    // frames frames with count cursors always down; each lifts after 10 to 90 frames and a
    // new finger takes its place in the same frame.
    void churn(int count, int frames) {
        std::uniform_int_distribution<int> life(10, 90);
        while (int(live.size()) < count) live.push_back(newCursor(life(random)));
        for (int f = 0; f < frames; ++f) {
            for (Finger& finger : live)
                if (--finger.framesLeft <= 0) finger = newCursor(life(random));
            step();
        }
    }

    // count new cursors at once, held for frames frames, then half of them lift, then the rest.
    void burst(int count, int frames) {
        for (int i = 0; i < count; ++i) live.push_back(newCursor(frames));
        for (int f = 0; f < frames; ++f) step();
        live.resize(live.size() / 2);
        step();
        live.clear();
        step();
    }

    // Every cursor lifts.
    void liftAll() {
        live.clear();
        step();
    }

    // Sends every frame to 127.0.0.1:port, 60 frames a second, as a tracker on the stage's
    // network would (datagrams of at most kLanDatagram bytes).
    void send(int port) const {
        const auto period = std::chrono::microseconds(1000000 / 60);
        oscTest::Sender tracker(port);
        auto due = std::chrono::steady_clock::now();
        int32_t fseq = 0;
        for (const auto& cursors : frames) {
            for (const oscTest::Datagram& d : oscTest::trackerFrame(cursors, ++fseq)) tracker.send(d);
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    std::vector<std::vector<oscTest::Cursor>> frames;  // each frame's live cursors
    std::map<int32_t, oscTest::Cursor> last;           // each id's last reported place

private:
    struct Finger {
        oscTest::Cursor cursor;
        int framesLeft;
    };

    Finger newCursor(int frames) {
        std::uniform_real_distribution<float> x(0.02f, 0.98f), y(0.02f, 0.75f);
        return {{nextId++, x(random), y(random), 0, 0}, frames};
    }

    // Every finger trembles or slides a little, then the frame is written down.
    void step() {
        std::uniform_real_distribution<float> move(-0.004f, 0.004f);
        std::vector<oscTest::Cursor> frame;
        for (Finger& finger : live) {
            oscTest::Cursor& c = finger.cursor;
            c.xSpeed = move(random);
            c.ySpeed = move(random);
            c.x = std::clamp(c.x + c.xSpeed, 0.02f, 0.98f);
            c.y = std::clamp(c.y + c.ySpeed, 0.02f, 0.75f);
            frame.push_back(c);
            last[c.id] = c;
        }
        frames.push_back(std::move(frame));
    }

    std::mt19937 random;
    int32_t nextId = 1;
    std::vector<Finger> live;
};
