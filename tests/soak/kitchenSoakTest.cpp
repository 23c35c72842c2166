// A long night on stage for the program built with AddressSanitizer and
// UndefinedBehaviorSanitizer: random mouse drags and drops (loops from the menu into pots
// and out again, pans), clicks, resets and screenshots, while a tracker sends TUIO frames
// with cursors coming, going and all lifting at once. It ends on Escape, so that
// LeakSanitizer looks at what is left: no report of any kind, no leak, and, after a last
// reset, every sound the engine created released exactly once.
//
// KITCHEN_SOAK_SECONDS sets the length (120 by default; `make soak` runs 600), and
// KITCHEN_SOAK_SEED the random sequence, printed at the start so a run can be repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <random>

#include "Folder.h"
#include "KitchenMap.h"
#include "Performer.h"
#include "Program.h"
#include "SoundCount.h"
#include "TuioPort.h"
#include "XvfbSession.h"
#include "oscTestPackets.h"

namespace {

using namespace kitchenRun;
using Point = KitchenMap::Point;

double soakSeconds() {
    const char* s = std::getenv("KITCHEN_SOAK_SECONDS");
    return s && std::atof(s) > 0 ? std::atof(s) : 120.0;
}

unsigned soakSeed() {
    const char* s = std::getenv("KITCHEN_SOAK_SEED");
    return s ? unsigned(std::strtoul(s, nullptr, 10)) : std::random_device{}();
}

// A tracker with a few fingers that come and go, 60 frames a second; now and then every
// finger lifts at once.
class Tracker {
public:
    explicit Tracker(unsigned seed) : rng(seed), thread([this] { run(); }) {}
    ~Tracker() {
        going = false;
        thread.join();
    }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    long frames() const { return sent; }

private:
    void run() {
        oscTest::Sender to(3333);
        std::vector<oscTest::Cursor> down;
        int32_t nextId = 1, fseq = 0;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        while (going) {
            const float roll = unit(rng);
            if (roll < 0.002f) {
                down.clear();  // every finger lifts
            } else if (roll < 0.011f && down.size() < 8) {
                down.push_back({nextId++, unit(rng), unit(rng)});
            } else if (roll < 0.02f && !down.empty()) {
                down.erase(down.begin() + long(rng() % down.size()));
            }
            for (oscTest::Cursor& c : down) {
                c.x = std::clamp(c.x + (unit(rng) - 0.5f) * 0.02f, 0.0f, 1.0f);
                c.y = std::clamp(c.y + (unit(rng) - 0.5f) * 0.02f, 0.0f, 1.0f);
            }
            to.send(oscTest::tuioFrame(oscTest::idsOf(down), down, ++fseq));
            ++sent;
            pause(1.0 / 60);
        }
        to.send(oscTest::tuioFrame({}, {}, ++fseq));
    }

    std::mt19937 rng;
    std::atomic<bool> going{true};
    std::atomic<long> sent{0};
    std::thread thread;
};

// The performer's random hands.
class Gestures {
public:
    Gestures(Performer& hands_, unsigned seed) : hands(hands_), rng(seed) {}

    // One gesture; false when xdotool could not make it.
    bool next() {
        const int roll = int(rng() % 100);
        if (roll < 45) return dropIntoAPot();
        if (roll < 60) return hands.drag(somePath());
        if (roll < 72) return hands.drag({nearThePot(), nearThePot()});
        if (roll < 82) return hands.click(anywhere());
        if (roll < 97) return reset();  // which also takes the pan back home
        return hands.key("s");
    }

private:
    // Mostly into the pot in view (its centre at (512, 256) before any pan), where the loop
    // is played, shaped and, nearer the rim, repeated; sometimes anywhere.
    bool dropIntoAPot() {
        const int kind = KitchenMap::kDrums + int(rng() % 3);
        const int loop = int(rng() % unsigned(KitchenMap::leafCount(kind)));
        return hands.dropLoop(kind, loop, rng() % 4 == 0 ? anywhere() : nearThePot());
    }

    // Within and just beyond the rim of the pot in view before any pan.
    Point nearThePot() {
        const double angle = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
        const double distance = std::uniform_real_distribution<double>(0, KitchenMap::kPotRadius + 40)(rng);
        return KitchenMap::offset(KitchenMap::pot(0), int(distance * std::cos(angle)), int(distance * std::sin(angle)));
    }

    // A press, two to four points, a release: it pans, moves a loop in its pot, takes it
    // out, or drags a copy of a leaf of an open menu.
    std::vector<Point> somePath() {
        std::vector<Point> points;
        const int n = 2 + int(rng() % 3);
        for (int i = 0; i < n; ++i) points.push_back(anywhere());
        return points;
    }

    bool reset() {
        if (!hands.key("r")) return false;
        pause(0.1);
        return hands.click(anywhere());  // the release that leaves the title
    }

    Point anywhere() { return {int(rng() % 1024), int(rng() % 768)}; }

    Performer& hands;
    std::mt19937 rng;
};

TEST(KitchenSoak, RandomPlayUnderTheSanitizersLeavesNoReportNoLeakAndNoSoundBehind) {
    const double seconds = soakSeconds();
    const unsigned seed = soakSeed();
    std::printf("soak: %.0f s, KITCHEN_SOAK_SEED=%u\n", seconds, seed);
    std::fflush(stdout);  // seen at once, should the run never end
    RecordProperty("seed", std::to_string(seed));
    ASSERT_TRUE(waitForTuioPort(60)) << "another program holds port 3333";

    XvfbSession xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start";
    Folder folder(KITCHEN_EXECUTABLE, KITCHEN_DATA_FOLDER, "soak");
    Program::Options options;
    options.env = {
        {"KITCHEN_AUDIO_OUTPUT", "null"},
        {"KITCHEN_SOUND_COUNT", "1"},
        {"ASAN_OPTIONS", "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1"},
        {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"},
        {"LSAN_OPTIONS", "suppressions=" SOAK_LSAN_SUPPRESSIONS},
        // The GL driver leaks a little of its own and is unloaded before the leak check,
        // which then cannot name it: preloaded, it stays, and its suppression applies.
        {"LD_PRELOAD", SOAK_PRELOAD},
    };
    Program program(folder.exe, xvfb.display, folder.root / "kitchen.log", options);
    Performer hands(xvfb.display);
    ASSERT_TRUE(hands.findWindow()) << program.tail();
    pause(1.0);
    ASSERT_TRUE(hands.click(512, 384));

    long gestures = 0, tuioFrames = 0;
    {
        Tracker tracker(seed + 1);
        Gestures performer(hands, seed);
        const Clock::time_point end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end && program.running()) {
            performer.next();
            ++gestures;
        }
        tuioFrames = tracker.frames();
    }
    ASSERT_TRUE(program.running()) << "the program died after " << gestures << " gestures: " << program.ending() << "\n"
                                   << program.tail(20000);
    // A last reset unloads every loop, so that each sound ever created is released by now.
    hands.key("r");
    pause(0.5);
    hands.key("Escape");
    const bool clean = program.waitForExit(120);
    std::printf("soak: %ld gestures, %ld TUIO frames\n", gestures, tuioFrames);
    RecordProperty("gestures", std::to_string(gestures));

    const std::string log = program.output();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(log.find(report), std::string::npos) << program.tail(20000);
    EXPECT_TRUE(clean) << program.ending() << "\n" << program.tail(20000);

    const std::optional<SoundCount> sounds = SoundCount::in(program.lines());
    ASSERT_TRUE(sounds.has_value()) << "no sound count at close\n" << program.tail();
    std::printf("soak: %d sounds created, %d released, %d open at close, %d released again\n", sounds->created,
                sounds->released, sounds->open, sounds->again);
    EXPECT_GT(sounds->created, 0);
    EXPECT_EQ(sounds->released, sounds->created) << "a loop that was let go kept its sound";
    EXPECT_EQ(sounds->open, 0);
    EXPECT_EQ(sounds->again, 0) << "a sound was released twice";
    if (HasFailure()) {
        folder.keep = true;
        std::printf("the run's folder and log stay in %s\n", folder.root.c_str());
    }
}

}  // namespace
