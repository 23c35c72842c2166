// The instrument heard through the audio device, as on a desktop whose sound goes through
// PulseAudio: with no output chosen, PortAudio's default device is ALSA's pulse plugin, into
// a PulseAudio server of the test's own whose null sink's monitor is recorded. The default
// path opens the device (the program says nothing of a fallback), the mix goes on without a
// hole, and loops dropped into one pot at different moments start on one grid of beats.
//
// Each loop is found in the recording by correlation with its own file, which places it to
// the sample. The device's latency is the same for every loop, so the starts' distances are
// the program's own. How close to its beat a start is: what a beat step starts stands for the
// beat's own moment, and the engine lands it at that moment plus one fixed latency, at the
// sample its steady map from the clock to the device's samples gives, however unevenly the
// server's callbacks come. Two starts lie within ±1 ms of a whole number of beats.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
#include "DeviceStarts.h"
#include "KitchenMap.h"
#include "Levels.h"
#include "MixSession.h"
#include "MonitorRecording.h"
#include "Performer.h"
#include "Playback.h"
#include "Program.h"
#include "PulseServer.h"
#include "XvfbSession.h"

namespace {

namespace fs = std::filesystem;
using audioanalysis::AudioBuffer;
using kitchenRun::Clock;

constexpr double kBeat = MixSession::kBeat;
constexpr int kRate = PulseServer::kRate;
constexpr double kOnBeat = 0.001;
// Digital silence in the mix for longer than this is a hole: the device was not fed.
constexpr double kLongestSilence = 0.002;

// The first moment (seconds) at which the recording is not silent; negative when it never is.
double firstSound(const std::vector<float>& mono, int rate) {
    for (size_t i = 0; i < mono.size(); ++i)
        if (std::fabs(mono[i]) > 1e-4f) return double(i) / rate;
    return -1.0;
}

TEST(KitchenDevice, TheDefaultDeviceIsOpenedAndItsMixHasNoHoleAndKeepsTheBeat) {
    // A folder of its own in the build tree, so that a server left here by a killed run is
    // found and ended.
    const fs::path work = fs::absolute("kitchen-device");
    PulseServer server(work / "pulse");
    ASSERT_TRUE(server.ready) << "the PulseAudio server did not start:\n" << server.log();
    MonitorRecording monitor(server, work / "monitor.raw");
    ASSERT_TRUE(monitor.recording) << "parec records nothing from the sink's monitor";

    XvfbSession xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start";
    kitchenRun::Program::Options options;
    options.env = server.environment();
    options.env["KITCHEN_AUDIO_OUTPUT"] = "";  // unset: the default device
    kitchenRun::Program program(KITCHEN_EXECUTABLE, xvfb.display, work / "kitchen.log", options);
    Performer hands(xvfb.display);
    ASSERT_TRUE(hands.findWindow());
    kitchenRun::pause(1.0);
    ASSERT_TRUE(hands.click(512, 384));  // the title gives way to the kitchen
    kitchenRun::pause(0.3);

    // Drums, then a bass 2.3 s later, then a lead 2.7 s after that, all into pot 0; each copy
    // is dragged over the pot first and let go at its moment.
    const KitchenMap::Point pot = KitchenMap::pot(0);
    ASSERT_TRUE(hands.dropLoop(KitchenMap::kDrums, 0, {600, 150}));
    const Clock::time_point drumsDropped = Clock::now();
    auto dropAt = [&](int kind, int leaf, KitchenMap::Point to, Clock::time_point when) {
        EXPECT_TRUE(hands.dropLoop(kind, leaf, to, false));
        std::this_thread::sleep_until(when);
        EXPECT_TRUE(hands.release());
        return Clock::now();
    };
    const Clock::time_point bassDropped =
        dropAt(KitchenMap::kBass, 0, {420, 170}, drumsDropped + std::chrono::milliseconds(2300));
    const Clock::time_point leadDropped =
        dropAt(KitchenMap::kLead, 1, KitchenMap::offset(pot, 120, 0), bassDropped + std::chrono::milliseconds(2700));
    // The lead starts within a beat and is heard for the two seconds its start is found by.
    kitchenRun::pause(kBeat + 3.0);
    ASSERT_TRUE(hands.key("Escape"));
    EXPECT_TRUE(program.waitForExit(10)) << program.ending() << "\n" << program.tail();
    EXPECT_TRUE(monitor.stop());

    EXPECT_EQ(program.count("no audio device could be opened"), 0u) << program.tail();

    const AudioBuffer mix = monitor.read();
    const std::vector<float> heard = mix.mono();
    RecordProperty("recorded_seconds", std::to_string(mix.seconds()));
    // A stream the program did not feed in time is played as silence, and what came too late
    // is skipped: holes, and loops out of place.
    const size_t underruns = server.underruns();
    RecordProperty("server_underruns", std::to_string(underruns));
    const std::string dry = " (the server found the program's stream run dry " + std::to_string(underruns) + " times)";

    // The drums are the first sound of the recording; the other loops start where their
    // drops, counted from the drums', say, give or take the beat each waits for.
    const double first = firstSound(heard, kRate);
    ASSERT_GE(first, 0.0) << "nothing was heard";
    const std::vector<deviceStarts::Start> starts =
        deviceStarts::find(heard, first, drumsDropped, bassDropped, leadDropped, dry);
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_TRUE(starts[1].at >= 0.0 && starts[2].at >= 0.0);
    deviceStarts::expectWholeAndOnOneGrid(mix, starts, kLongestSilence, kOnBeat, dry);
}

}  // namespace
