// The device's supervisor, with a device of the test's own: the mix goes to the device once
// it plays, to the silent output whenever the device fails or goes quiet, and back once it
// opens again, with one thread rendering at any time; a device that does not answer holds
// neither the start nor the end; dropouts are counted and said at most once a second.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClockOutput.h"
#include "DeviceOutput.h"
#include "DropoutCount.h"
#include "FakeDevice.h"
#include "engineOutput.h"
#include "toneFiles.h"

namespace {

using namespace std::chrono;
using engine::DeviceOutput;
using engine::DropoutCount;

constexpr int kRate = 44100;

// What the output said, line by line, from any thread.
struct Said {
    std::mutex lock;
    std::vector<std::string> lines;
    size_t count(const std::string& part) {
        std::lock_guard<std::mutex> held(lock);
        size_t n = 0;
        for (const std::string& line : lines) n += line.find(part) != std::string::npos;
        return n;
    }
    std::string all() {
        std::lock_guard<std::mutex> held(lock);
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
};

template <typename Done>
bool within(milliseconds limit, Done done) {
    const auto until = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > until) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

class DeviceOutputTest : public ::testing::Test {
protected:
    void SetUp() override { control = std::make_shared<FakeDevice::Control>(); }
    void TearDown() override {
        control->hold = false;
        if (sys) FMOD_System_Close(sys);
    }

    // The engine on a supervised fake device, a constant sound playing.
    void open() {
        auto made = std::make_unique<DeviceOutput>(std::make_unique<FakeDevice>(control), [this](const std::string& l) {
            std::lock_guard<std::mutex> held(said.lock);
            said.lines.push_back(l);
        });
        output = made.get();
        ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
        const auto asked = steady_clock::now();
        ASSERT_EQ(engineInitWithOutput(sys, 8, std::move(made)), FMOD_OK);
        initTook = steady_clock::now() - asked;
        ToneFile t = tone(10 * kRate, 0.0, 0.5, 1, kRate);
        t.path = testFolder() + "constant.wav";
        writeTone(t);
        FMOD_SOUND* sound = nullptr;
        ASSERT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE | FMOD_LOOP_NORMAL, nullptr, &sound),
                  FMOD_OK);
        ASSERT_EQ(FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel), FMOD_OK);
        FMOD_System_Update(sys);
    }
    unsigned position() {
        unsigned at = 0;
        FMOD_Channel_GetPosition(channel, &at, FMOD_TIMEUNIT_PCM);
        return at;
    }
    // Seconds of the sound played in `span` of the test's time: 1 a second when exactly one
    // thread renders the mix.
    double playedPerSecond(milliseconds span = milliseconds(600)) {
        const unsigned from = position();
        const auto t0 = steady_clock::now();
        std::this_thread::sleep_for(span);
        const unsigned to = position();
        const double took = duration<double>(steady_clock::now() - t0).count();
        return double(to - from) / kRate / took;
    }
    bool deviceSounds() {
        const uint64_t before = control->soundingBlocks;
        return within(milliseconds(1500), [&] { return control->soundingBlocks > before + 4; });
    }

    std::shared_ptr<FakeDevice::Control> control;
    Said said;
    FMOD_SYSTEM* sys = nullptr;
    FMOD_CHANNEL* channel = nullptr;
    DeviceOutput* output = nullptr;
    steady_clock::duration initTook{};
};

TEST_F(DeviceOutputTest, TheMixGoesToTheDeviceAloneAndItsThreadIsMadeRealTime) {
    open();
    ASSERT_TRUE(deviceSounds()) << said.all();
    const double rate = playedPerSecond();
    EXPECT_NEAR(rate, 1.0, 0.2) << "seconds of the sound played a second with the device playing";
    EXPECT_EQ(control->askedRate, 0) << "the device was asked for a rate of its own choosing";
    EXPECT_EQ(said.count("sound engine: the audio thread runs "), 1u) << said.all();
}

// A new stream that fills its buffer and then waits a second before it plays: the mix stays
// with the silent output until it does, and no loss is said.
TEST_F(DeviceOutputTest, ANewStreamHasTheMixOnceItPlays) {
    control->startWaitMs = 1000;
    open();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_NEAR(playedPerSecond(), 1.0, 0.2) << "seconds of the sound played a second while the stream waits";
    ASSERT_TRUE(deviceSounds()) << said.all();
    EXPECT_EQ(said.count("the audio device was lost"), 0u) << said.all();
    EXPECT_NEAR(playedPerSecond(), 1.0, 0.2) << "seconds of the sound played a second once the stream plays";
}

struct Failure {
    const char* name;
    std::atomic<bool> FakeDevice::Control::*flag;
};

// Its close held meanwhile, as a stopped server holds it: a failed stream that still calls
// back renders nothing.
TEST_F(DeviceOutputTest, ADeviceThatFailsOrGoesQuietIsStoodInForAndOpenedAgain) {
    for (const Failure f :
         {Failure{"fails", &FakeDevice::Control::failed}, Failure{"goes quiet", &FakeDevice::Control::quiet}}) {
        SCOPED_TRACE(f.name);
        control = std::make_shared<FakeDevice::Control>();
        said.lines.clear();
        open();
        ASSERT_TRUE(deviceSounds()) << said.all();
        control->hold = true;
        (*control.*f.flag) = true;
        ASSERT_TRUE(within(milliseconds(2000), [&] { return said.count("the audio device was lost") == 1; }))
            << said.all();
        const uint64_t sounding = control->soundingBlocks;
        EXPECT_NEAR(playedPerSecond(), 1.0, 0.2) << "seconds of the sound played a second without the device";
        EXPECT_EQ(control->soundingBlocks, sounding) << "the lost device still rendered";

        const int opens = control->opens;
        control->rate = 0;  // and will not open again for now
        control->hold = false;
        ASSERT_TRUE(within(milliseconds(2000), [&] { return control->opens > opens; })) << "no attempt to open it again";
        (*control.*f.flag) = false;
        control->rate = kRate;
        ASSERT_TRUE(within(milliseconds(3000), [&] { return said.count("the audio device is back") == 1; }))
            << said.all();
        EXPECT_EQ(control->askedRate, kRate) << "opened again at the mix's rate";
        ASSERT_TRUE(deviceSounds());
        EXPECT_NEAR(playedPerSecond(), 1.0, 0.2) << "seconds of the sound played a second with the device back";
        FMOD_System_Close(sys);
        sys = nullptr;
    }
}

// Between attempts the pauses double from 50 ms to a second: six in the first two seconds,
// where a fixed 50 ms would make forty.
TEST_F(DeviceOutputTest, ADeviceThatWillNotOpenIsTriedWithGrowingPauses) {
    open();
    ASSERT_TRUE(deviceSounds());
    control->rate = 0;
    control->failed = true;
    ASSERT_TRUE(within(milliseconds(2000), [&] { return said.count("the audio device was lost") == 1; }));
    const int opens = control->opens;
    std::this_thread::sleep_for(milliseconds(2000));
    const int tried = control->opens - opens;
    EXPECT_GE(tried, 3) << "attempts in 2 s";
    EXPECT_LE(tried, 8) << "attempts in 2 s";
}

TEST_F(DeviceOutputTest, ADeviceThatDoesNotAnswerHoldsNeitherTheStartNorTheEnd) {
    control->hold = true;
    open();
    EXPECT_LT(initTook, DeviceOutput::kOpenWait + milliseconds(500)) << "the start waited for the device";
    EXPECT_EQ(said.count("the audio device does not answer"), 1u) << said.all();
    EXPECT_NEAR(playedPerSecond(), 1.0, 0.2) << "seconds of the sound played a second before the device answers";
    control->hold = false;
    ASSERT_TRUE(within(milliseconds(2000), [&] { return said.count("the audio device answers") == 1; })) << said.all();
    EXPECT_EQ(control->askedRate, engine::ClockOutput::kRate) << "opened at the rate the mix began at";
    ASSERT_TRUE(deviceSounds());

    // Held again, it does not hold the end: the mix is let go of within the bound, and not
    // rendered afterwards.
    control->hold = true;
    control->failed = true;
    ASSERT_TRUE(within(milliseconds(2000), [&] { return said.count("the audio device was lost") == 1; }));
    const auto asked = steady_clock::now();
    FMOD_System_Close(sys);
    sys = nullptr;
    const auto took = steady_clock::now() - asked;
    EXPECT_LT(took, DeviceOutput::kCloseWait + milliseconds(500))
        << "closing took " << duration_cast<milliseconds>(took).count() << " ms";
    const uint64_t blocks = control->soundingBlocks;
    control->hold = false;
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(control->soundingBlocks, blocks) << "the device rendered after the close";
}

TEST_F(DeviceOutputTest, DropoutsAreSaidAtMostOnceASecondWithTheirCount) {
    open();
    ASSERT_TRUE(deviceSounds());
    const auto until = steady_clock::now() + milliseconds(1500);
    int flagged = 0;
    while (steady_clock::now() < until) {
        if (!control->ranDry) {
            control->ranDry = true;
            ++flagged;
        }
        output->update();
        std::this_thread::sleep_for(milliseconds(10));
    }
    std::this_thread::sleep_for(milliseconds(1100));
    output->update();
    // 2.6 s of updates every 10 ms: a line at the first dropout, one a second later, one at
    // the last update.
    EXPECT_LE(said.count("the audio device ran dry"), 3u) << said.all();
    EXPECT_GE(said.count("the audio device ran dry"), 2u) << said.all();
    // Every dropout in one of the lines.
    unsigned long total = 0;
    {
        std::lock_guard<std::mutex> held(said.lock);
        for (const std::string& line : said.lines) {
            unsigned long n = 0;
            if (std::sscanf(line.c_str(), "sound engine: the audio device ran dry %lu times", &n) == 1) total += n;
        }
    }
    EXPECT_EQ(total, static_cast<unsigned long>(flagged)) << said.all();
}

struct DropoutCase {
    const char* name;
    std::vector<int64_t> heardMs;  // blocks of 10 ms
    int dryAt;                     // the block flagged, or -1
    uint64_t dropouts;
    int64_t lostMs;
};

TEST(DropoutCount, CountsFlaggedBlocksAndJumpsInTheDevicesTime) {
    const std::vector<DropoutCase> cases = {
        {"even", {0, 10, 20, 30}, -1, 0, 0},
        {"wandering by a few ms", {0, 13, 20, 34, 40}, -1, 0, 0},
        {"a step back", {0, 10, 17, 27}, -1, 0, 0},
        {"a jump of 50 ms", {0, 10, 70, 80}, -1, 1, 50},
        {"flagged only", {0, 10, 20, 30}, 2, 1, 10},
        {"flagged with its jump", {0, 10, 50, 60}, 2, 1, 30},
    };
    for (const DropoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        DropoutCount count;
        for (size_t i = 0; i < c.heardMs.size(); ++i) count.block(c.heardMs[i] * 1000000, 10000000, int(i) == c.dryAt);
        const DropoutCount::Tally t = count.take();
        EXPECT_EQ(t.dropouts, c.dropouts);
        EXPECT_EQ(t.lostNs, c.lostMs * 1000000);
        EXPECT_EQ(count.take().dropouts, 0u) << "taken twice";
    }
}

TEST(DropoutCount, ANewStreamsFirstBlockIsNoJump) {
    DropoutCount count;
    count.block(0, 10000000, false);
    count.restart();
    count.block(5000000000, 10000000, false);
    EXPECT_EQ(count.take().dropouts, 0u);
}

}  // namespace
