// The whole instrument in a real window under Xvfb, played with the mouse and keys as a
// performer plays it (xdotool), heard through the WAV output and seen through its own
// screenshots.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
#include "Levels.h"
#include "Performer.h"
#include "Program.h"
#include "Spectrum.h"
#include "XvfbSession.h"
#include "ofImage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using kitchenRun::pause;

std::set<fs::path> screenshotsIn(const fs::path& folder) {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("screenshot_", 0) == 0) found.insert(entry.path());
    return found;
}

// The latest screenshot that appeared since `before` (names sort by time).
std::optional<fs::path> newScreenshot(const fs::path& folder, const std::set<fs::path>& before) {
    std::optional<fs::path> found;
    for (const fs::path& p : screenshotsIn(folder))
        if (!before.count(p)) found = p;
    return found;
}

struct Pixel {
    int r, g, b;
};

// A pixel of a 400 × 300 screenshot at a point given in window pixels of a 1024 × 768 window.
Pixel atWindowPoint(const ofImage& shot, float x, float y) {
    const int px = int(x * 400 / 1024);
    const int py = int(y * 300 / 768);
    const size_t i = size_t(py * int(shot.getWidth()) + px) * size_t(shot.getBytesPerPixel());
    const auto& p = shot.getPixels();
    return {p[i], p[i + 1], p[i + 2]};
}

double highShare(const audioanalysis::AudioBuffer& part, double fromHz) {
    const audioanalysis::Spectrum spectrum(part.mono(), part.sampleRate);
    return spectrum.bandFraction(fromHz, part.sampleRate / 2.0);
}

TEST(KitchenPerformance, ALoopDroppedIntoAPotIsHeardShapedPannedAndTakenOut) {
    XvfbSession xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start";
    const fs::path work = fs::temp_directory_path() / ("kitchen-e2e-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path wav = work / "mix.wav";
    const fs::path data = KITCHEN_DATA_FOLDER;
    // The instrument writes its screenshots beside itself; the test takes its own away.
    struct Cleanup {
        fs::path data;
        std::set<fs::path> before;
        ~Cleanup() {
            for (const fs::path& p : screenshotsIn(data))
                if (!before.count(p)) fs::remove(p);
        }
    } cleanup{data, screenshotsIn(data)};

    kitchenRun::Program::Options options;
    options.env["KITCHEN_AUDIO_OUTPUT"] = "wav:" + wav.string();
    kitchenRun::Program instrument(KITCHEN_EXECUTABLE, xvfb.display, work / "kitchen.log", options);
    Performer hands(xvfb.display);
    ASSERT_TRUE(hands.findWindow());
    pause(1.0);

    // Leave the title, open the menu, open the drums and drag the first drum loop into
    // the centre of the pot in view. The run's times count from the drop.
    ASSERT_TRUE(hands.click(512, 384));
    pause(0.3);
    ASSERT_TRUE(hands.click(512, 700));
    pause(0.2);
    ASSERT_TRUE(hands.click(671, 609));
    pause(0.2);
    ASSERT_TRUE(hands.drag({{815, 548}, {660, 400}, {512, 256}}));
    const Clock::time_point dropped = Clock::now();
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - dropped).count(); };

    pause(1.0);
    const std::set<fs::path> beforeShot = screenshotsIn(data);
    ASSERT_TRUE(hands.key("s"));
    pause(0.5);
    const std::optional<fs::path> potShot = newScreenshot(data, beforeShot);
    pause(1.0);
    const double centreEnd = since();

    // Down towards the bottom of the rim: the low-pass closes in.
    ASSERT_TRUE(hands.drag({{512, 256}, {512, 452}}));
    const double bottomStart = since();
    pause(3.0);
    const double bottomEnd = since();

    // Up to the top of the rim, as far from the centre as before: the low-pass opens
    // above where it was at the centre.
    ASSERT_TRUE(hands.drag({{512, 452}, {512, 60}}));
    const double topStart = since();
    pause(3.0);
    const double topEnd = since();

    // Pan half way down: the pot's cross-fade gain falls to a half.
    ASSERT_TRUE(hands.drag({{100, 100}, {100, 484}}));
    const double pannedStart = since();
    pause(3.0);
    const double pannedEnd = since();

    // The loop now stands at (512, 444) in a pot centred at (512, 640): out over the rim.
    ASSERT_TRUE(hands.drag({{512, 444}, {512, 330}}));
    const double outStart = since();
    pause(1.5);
    const double outEnd = since();

    // Back to the title, and a picture of it.
    ASSERT_TRUE(hands.key("r"));
    pause(1.2);
    const std::set<fs::path> beforeTitleShot = screenshotsIn(data);
    ASSERT_TRUE(hands.key("s"));
    pause(0.5);
    const std::optional<fs::path> titleShot = newScreenshot(data, beforeTitleShot);

    ASSERT_TRUE(hands.key("Escape"));
    EXPECT_TRUE(instrument.waitForExit(10));
    const double exited = since();

    // What the screen showed: the grey pot with the red loop in its middle.
    ASSERT_TRUE(potShot.has_value());
    ofImage pot;
    ASSERT_TRUE(pot.loadImage(potShot->string()));
    EXPECT_EQ(pot.getWidth(), 400);
    EXPECT_EQ(pot.getHeight(), 300);
    const Pixel loopPixel = atWindowPoint(pot, 512, 256);
    const Pixel potPixel = atWindowPoint(pot, 512, 420);
    const Pixel outside = atWindowPoint(pot, 100, 650);
    EXPECT_GT(loopPixel.r, loopPixel.g + 40) << "the loop is red";
    EXPECT_GT(potPixel.r, 15) << "the pot is grey";
    EXPECT_NEAR(potPixel.r, potPixel.b, 8);
    EXPECT_LT(outside.r + outside.g + outside.b, 15) << "the background is black";

    // The title: no pot any more.
    ASSERT_TRUE(titleShot.has_value());
    ofImage title;
    ASSERT_TRUE(title.loadImage(titleShot->string()));
    const Pixel titlePot = atWindowPoint(title, 300, 40);
    EXPECT_LT(titlePot.r + titlePot.g + titlePot.b, 15);

    // What was heard.
    std::string error;
    std::optional<audioanalysis::AudioBuffer> mix = audioanalysis::AudioBuffer::read(wav.string(), &error);
    ASSERT_TRUE(mix.has_value()) << error;
    // The file begins when the sound system opens, as the kitchen starts, and ends at the
    // exit: from the drop on, it is the last `exited` seconds.
    const double lead = mix->seconds() - exited;
    ASSERT_GT(lead, 0.0);
    mix = mix->slice(lead, mix->seconds());
    ASSERT_GT(mix->seconds(), outEnd - 1.0);

    // The loop starts on the next beat, at most half a second after the frame that took in the
    // release, and sounds 40 ms after its beat's moment, as everything a beat starts does. The
    // release is xdotool's last act, just before `dropped`; the frame that takes it in and the
    // file's alignment by the exit (polled every 20 ms) are allowed 0.1 s. A loop that waited a
    // beat more would start at least 0.54 s after the release.
    const double firstSoundLimit = 0.5 + 0.04 + 0.1;
    const double startLevel = audioanalysis::rms(mix->slice(firstSoundLimit, centreEnd - 0.1));
    EXPECT_GT(startLevel, 0.01);
    long firstSound = 0;
    while (firstSound < mix->frames && std::fabs(mix->at(firstSound, 0)) < 0.01f) ++firstSound;
    RecordProperty("first_sound_after_drop_s", std::to_string(double(firstSound) / mix->sampleRate));
    EXPECT_LT(double(firstSound) / mix->sampleRate, firstSoundLimit)
        << "the first sound came " << double(firstSound) / mix->sampleRate << " s after the drop, against at most "
        << firstSoundLimit << " s";

    const auto bottom = mix->slice(bottomStart + 0.3, bottomEnd - 0.1);
    const auto top = mix->slice(topStart + 0.3, topEnd - 0.1);
    const auto panned = mix->slice(pannedStart + 0.3, pannedEnd - 0.1);
    // The cutoff follows the height in the pot: about 7 kHz at the centre, under 2 kHz
    // near the bottom, near 13 kHz at the top.
    const double centreAbove8k = highShare(mix->slice(0.6, centreEnd - 0.1), 8000);
    const double topAbove8k = highShare(top, 8000);
    RecordProperty("above_8k_centre", std::to_string(centreAbove8k));
    RecordProperty("above_8k_top", std::to_string(topAbove8k));
    EXPECT_LT(centreAbove8k * 4, topAbove8k) << "at the top of the pot the low-pass opens";
    const double bottomHigh = highShare(bottom, 3000);
    const double topHigh = highShare(top, 3000);
    RecordProperty("high_share_bottom", std::to_string(bottomHigh));
    RecordProperty("high_share_top", std::to_string(topHigh));
    EXPECT_GT(audioanalysis::rms(bottom), 0.002);
    EXPECT_LT(bottomHigh * 4, topHigh) << "near the bottom of the pot the high frequencies are gone";

    const double topLevel = audioanalysis::rms(top);
    const double pannedLevel = audioanalysis::rms(panned);
    RecordProperty("level_top", std::to_string(topLevel));
    RecordProperty("level_panned", std::to_string(pannedLevel));
    EXPECT_GT(topLevel, 0.002);
    EXPECT_NEAR(pannedLevel / topLevel, 0.5, 0.15) << "panned half way, the pot plays at half gain";

    const double outLevel = audioanalysis::rms(mix->slice(outStart + 0.2, outEnd - 0.1));
    EXPECT_LT(outLevel, 1e-4) << "a loop released outside its pot stops";

    if (!HasFailure()) fs::remove_all(work);
}

}  // namespace
