// The kitchen at its fullest: every one of the four pots holding a drum, a bass and a lead
// loop, two newer loops waiting for their beat, while the performer pans round and round
// over the stovetops. The program's testApp in its real window (the load app, under the
// program's name so the performer's hands find it), played through xdotool, its mix going
// to a WAV file: the frame loop keeps its 60 frames a second, the mix goes on without a gap
// and without a click beyond the music's own, nothing clips, and every loop in the pots
// still holds its sound at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
#include "KitchenMap.h"
#include "Levels.h"
#include "Performer.h"
#include "SoundCount.h"
#include "Steps.h"
#include "XvfbSession.h"
#include "loadApp.h"

namespace {

namespace fs = std::filesystem;
using namespace loadtest;
using Point = KitchenMap::Point;
using audioanalysis::AudioBuffer;

const double kLeastFramesPerSecond = 54;
// Frames late while panning, each once however late, as a share of the frames shown (see the
// touch load's frame rate).
const double kMostLateShare = 0.05;
// The music's own sharpest 10 ms reached 1.9 to 2.8 times their surroundings in the full mix,
// in eight stretches measured, panned or not.
const double kSharpestStepRatio = 4.0;

using kitchenRun::pause;

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Panned half way right and half way down, a corner of each pot shows in a corner of the
// window; three places in each, clear of the menu's fan round the bottom centre.
struct PotPlaces {
    Point drums, bass, lead;
};
const PotPlaces kPlaces[4] = {
    {{900, 500}, {960, 560}, {1000, 470}},  // pot 0, centre (1024, 640)
    {{124, 500}, {64, 560}, {24, 470}},     // pot 1, centre (0, 640)
    {{60, 20}, {130, 10}, {20, 60}},        // pot 2, centre (0, -128)
    {{964, 20}, {894, 10}, {1004, 60}},     // pot 3, centre (1024, -128)
};

// Round and round a circle of the background that no pot and no menu node covers.
std::vector<Point> circles(Point centre, int radius, int turns) {
    std::vector<Point> points;
    for (int i = 0; i <= turns * 36; ++i) {
        const double a = i * 2 * M_PI / 36;
        points.push_back({centre.first + int(std::lround(radius * std::cos(a))),
                          centre.second + int(std::lround(radius * std::sin(a)))});
    }
    return points;
}

// The sharpest moment of a stretch against the music around it: for every 10 ms, its largest
// sample step over the largest the music makes in the 100 ms on either side, as the click
// tests measure a change. The loops are 16 s long, so that a stretch's sharpest drum hit is
// measured against the same hit's surroundings, never against another stretch's music.
struct Sharpest {
    double ratio = 0, at = 0;  // at: seconds into the buffer
};
Sharpest sharpestAgainstItsSurroundings(const AudioBuffer& mix, double from, double to) {
    const double window = 0.01, context = 0.1;
    Sharpest s;
    for (double t = from; t + window <= to; t += window / 2) {
        const double ratio = audioanalysis::stepRatio(mix, t, t + window, context);
        if (ratio > s.ratio) s = {ratio, t};
    }
    return s;
}

TEST(kitchenUnderSoundLoad, FourFullPotsPlayOnWhileThePerformerPans) {
    XvfbSession xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "no X server";
    const fs::path work = fs::temp_directory_path() / ("kitchen-sound-load-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path wav = work / "mix.wav", log = work / "app.log";
    kitchenRun::Program app(KITCHEN_LOAD_APP_AS_PROGRAM, xvfb.display, log,
                            loadAppOptions("wav:" + wav.string(), (work / "app.out").string()));
    ASSERT_TRUE(app.waitFor([](const std::string& line) { return line.rfind("frame 60 ", 0) == 0; }, 60))
        << "the app did not start (see " << log << ")";
    Performer hands(xvfb.display);
    ASSERT_TRUE(hands.findWindow());

    // Half way to every other stovetop: a corner of each of the four pots in view.
    ASSERT_TRUE(hands.drag({{100, 200}, {612, 584}}));
    pause(0.3);
    for (int pot = 0; pot < 4; ++pot) {
        EXPECT_TRUE(hands.dropLoop(KitchenMap::kDrums, pot, kPlaces[pot].drums)) << pot;
        EXPECT_TRUE(hands.dropLoop(KitchenMap::kBass, pot, kPlaces[pot].bass)) << pot;
        EXPECT_TRUE(hands.dropLoop(KitchenMap::kLead, pot, kPlaces[pot].lead)) << pot;
    }
    pause(1.0);
    const Clock::time_point steadyFrom = Clock::now();
    pause(6.0);
    const Clock::time_point steadyTo = Clock::now();
    // Two newer loops, waiting for the next beat to replace their elders as the pan begins:
    // the same files again, so that what plays while panning is what played before.
    EXPECT_TRUE(hands.dropLoop(KitchenMap::kDrums, 0, kPlaces[0].drums));
    EXPECT_TRUE(hands.dropLoop(KitchenMap::kBass, 2, kPlaces[2].bass));

    const long long panFrom = micros(Clock::now());
    const Clock::time_point panStart = Clock::now();
    ASSERT_TRUE(hands.drag(circles({512, 150}, 100, 12)));
    const long long panTo = micros(Clock::now());
    const Clock::time_point panEnd = Clock::now();
    pause(0.5);
    EXPECT_TRUE(app.stop(20)) << "the app did not leave cleanly on SIGTERM";
    const Clock::time_point exited = Clock::now();

    // The frame loop under the pan.
    const rate pan = rateBetween(framesOf(app.printed()), panFrom, panTo);
    RecordProperty("pan_fps", std::to_string(pan.framesPerSecond));
    RecordProperty("pan_longest_frame_ms", std::to_string(pan.longestFrameMs));
    RecordProperty("pan_late_frames", std::to_string(pan.late));
    std::printf("panning over four full pots: %.1f frames/s, %d late, %d missed, longest frame %.1f ms\n",
                pan.framesPerSecond, pan.late, pan.missed, pan.longestFrameMs);
    EXPECT_GE(pan.framesPerSecond, kLeastFramesPerSecond)
        << pan.framesPerSecond << " frames/s while panning against at least " << kLeastFramesPerSecond;
    EXPECT_LE(pan.late, kMostLateShare * pan.shown)
        << pan.late << " of " << pan.shown << " frames late while panning against at most " << kMostLateShare * 100
        << "% (" << pan.missed << " missed, longest frame " << pan.longestFrameMs << " ms)";

    // Fourteen loops made, the two replaced ones released, the twelve in the pots still
    // holding theirs when the sound system closed (the loops are unloaded after it).
    const std::optional<SoundCount> sounds = SoundCount::in(app.lines());
    ASSERT_TRUE(sounds.has_value()) << "no sound count in " << log;
    EXPECT_EQ(sounds->created, 14);
    EXPECT_EQ(sounds->released, 2);
    EXPECT_EQ(sounds->open, 12) << "every pot holds a loop of each kind";
    EXPECT_EQ(sounds->again, 0);

    // The file ends as the program does: a moment's place in it, counted from its end.
    const std::optional<AudioBuffer> mix = AudioBuffer::read(wav.string());
    ASSERT_TRUE(mix.has_value());
    auto inMix = [&](Clock::time_point t) { return mix->seconds() - secondsBetween(t, exited); };
    const AudioBuffer steady = mix->slice(inMix(steadyFrom), inMix(steadyTo));
    const AudioBuffer panned = mix->slice(inMix(panStart) + 0.5, inMix(panEnd));
    ASSERT_GT(panned.seconds(), 5.0);
    const double steadyLevel = audioanalysis::rms(steady), panLevel = audioanalysis::rms(panned);
    const double panSilence = audioanalysis::longestSilence(panned);
    RecordProperty("steady_rms", std::to_string(steadyLevel));
    RecordProperty("pan_rms", std::to_string(panLevel));
    RecordProperty("pan_longest_silence_ms", std::to_string(panSilence * 1000));
    const Sharpest steadySharpest = sharpestAgainstItsSurroundings(*mix, inMix(steadyFrom), inMix(steadyTo));
    // From the end of the steady stretch on: the two replacements and the whole pan.
    const Sharpest panSharpest = sharpestAgainstItsSurroundings(*mix, inMix(steadyTo), inMix(panEnd));
    RecordProperty("steady_sharpest_step_ratio", std::to_string(steadySharpest.ratio));
    RecordProperty("pan_sharpest_step_ratio", std::to_string(panSharpest.ratio));
    std::printf("sharpest step against the music around it: %.2f steady, %.2f while panning (at %.2f s of %s)\n",
                steadySharpest.ratio, panSharpest.ratio, panSharpest.at, wav.c_str());
    EXPECT_GT(steadyLevel, 0.005) << "twelve loops heard at an RMS of " << steadyLevel;
    EXPECT_GT(panLevel, 0.005) << "twelve loops heard at an RMS of " << panLevel << " while panning";
    EXPECT_LT(panSilence, 0.002) << "a hole of " << panSilence * 1000 << " ms in the mix while panning";
    EXPECT_LE(audioanalysis::peak(panned), 1.0f);
    EXPECT_LT(panSharpest.ratio, kSharpestStepRatio)
        << "a step " << panSharpest.ratio << " times the music's largest within 100 ms around it, at " << panSharpest.at
        << " s of the mix, in the replacements or the pan (the music's own reached " << steadySharpest.ratio
        << " before the pan)";

    if (!HasFailure()) fs::remove_all(work);
}

}  // namespace
