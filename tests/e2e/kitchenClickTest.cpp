// Every change the performer makes to a sounding loop is heard without a click: a loop's
// start, a quick change of its volume, its replacement by a newer loop at a beat, a
// beat-repeat's jump, its removal by a release outside the rim, and the 'r' reset. In the
// real program's mix, no sample step at such a moment goes beyond the music's own around it.
//
// The loop is the country bass, alone in the mix: a smooth sound whose own steps are small
// against its level (its mean level is 1 to 18 times its largest step over 0.2 s, and no 10 ms
// of it steps more than 1.15 times beyond the 100 ms around), so that a cut, which steps by
// about the level, stands out; each measure is recorded beside what a cut would have made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "Correlator.h"
#include "KitchenMap.h"
#include "Levels.h"
#include "MixSession.h"
#include "Playback.h"
#include "Steps.h"

namespace {

using audioanalysis::AudioBuffer;
using Point = KitchenMap::Point;
constexpr double kBeat = MixSession::kBeat;
constexpr int kRate = MixSession::kRate;
// The music's own steps within 100 ms on either side are the measure.
constexpr double kContext = 0.1;
constexpr double kStepLimit = 1.5;
// Below this the mix counts as silent.
constexpr double kSilent = 1e-4;
// The music's own largest step around a change is at least this (16 steps of 16 bits), so that
// the measure is not one of the file's rounding.
constexpr double kSounding = 5e-4;

// The loop's gain in the mix over [t, t + length), the loop playing under `offset`: their
// RMS over the same stretch.
double gainOver(const std::vector<float>& mix, const std::vector<float>& loop, double t, double length, double offset) {
    const long at = std::lround(t * kRate), from = at - std::lround(offset * kRate), n = std::lround(length * kRate);
    if (from < 0 || from + n > long(loop.size()) || at + n > long(mix.size())) return 0.0;
    double m = 0.0, l = 0.0;
    for (long i = 0; i < n; ++i) {
        m += double(mix[size_t(at + i)]) * mix[size_t(at + i)];
        l += double(loop[size_t(from + i)]) * loop[size_t(from + i)];
    }
    return l > 0.0 ? std::sqrt(m / l) : 0.0;
}

// The largest step of the context before `from` and after `to`: the music's own.
double ownSteps(const AudioBuffer& mix, double from, double to) {
    return std::max(audioanalysis::maxStep(mix.slice(from - kContext, from)),
                    audioanalysis::maxStep(mix.slice(to, to + kContext)));
}

// What a cut within [from, to] would have stepped by, against the music's own steps around:
// the mean level there over the largest step of the context.
double cutWouldBe(const AudioBuffer& mix, double from, double to) {
    const AudioBuffer there = mix.slice(from - 0.01, to + 0.01);
    double level = 0.0;
    for (float v : there.samples) level += std::fabs(v);
    level /= double(std::max<size_t>(1, there.samples.size()));
    return level / std::max(1e-9, ownSteps(mix, from, to));
}

// The moment at `phase` of the first even beat, counted from a loop's start, at or after
// `earliest`. The country bass sounds a note on each even beat of its own and rests on most odd
// ones, so that changes made then meet a sounding note.
double inANote(double loopStart, double earliest, double phase) {
    const double pairs = std::ceil(((earliest - loopStart) / kBeat - phase) / 2.0);
    return loopStart + (2.0 * pairs + phase) * kBeat;
}

TEST(KitchenClicks, StartsVolumeChangesReplacementsJumpsStopsAndTheResetMakeNoStepBeyondTheMusicsOwn) {
    MixSession session("kitchen-clicks");
    ASSERT_FALSE(session.xvfb.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(session.ready);
    Performer& hands = session.hands;
    const std::vector<float> countryBass = MixSession::loopFile("Country_Bass");
    ASSERT_FALSE(countryBass.empty());
    const Point centre = KitchenMap::pot(0);
    auto at = [&](int dx, int dy) { return KitchenMap::offset(centre, dx, dy); };
    auto waitUntil = [&](double t) { kitchenRun::pause(t - session.now()); };

    // A start from silence, just outside the inner half, at the height of the centre (the
    // low-pass open).
    const double start = session.startClock(KitchenMap::kBass, 0, at(140, -4), countryBass);
    ASSERT_GE(start, 0.0) << "the country bass is not heard";

    // Out to near the rim, and then quickly back within a note: a volume from 0.12 to 0.68 in
    // three moves of the pointer, 10 ms apart, each well within the loop, which follows it.
    ASSERT_TRUE(hands.drag({at(140, -4), at(236, -4)}, false));
    // Early in the note, so that a busy machine's late pointer still moves within it.
    const double dragged = inANote(start, session.now() + 1.4, 0.2);  // a whole note at the rim before
    waitUntil(dragged);
    const double movedFrom = session.now();
    ASSERT_TRUE(hands.move({at(236, -4), at(140, -4)}, 32));
    const double movedTo = session.now();
    // Held still, then one step into the upper right of the inner half, early in a note: a
    // repeat of one beat, for three jumps, each from the rest after the note back to the
    // note's beat; one step back ends it. From then on the loop plays on, on its beats.
    const double repeatSet = inANote(start, dragged + 1.5, 0.15);
    waitUntil(repeatSet);
    ASSERT_TRUE(hands.move({at(140, -4), at(124, -4)}, 16));
    const double firstJump = MixSession::beatAfter(session.now(), start);
    const double lastJump = firstJump + 2 * kBeat;
    waitUntil(lastJump + 0.25);
    ASSERT_TRUE(hands.move({at(124, -4), at(140, -4)}, 16));
    const double repeatEnded = session.now();
    ASSERT_TRUE(hands.release());

    // A newer loop of the same bass, dropped near the rim, replaces it at the next beat, at
    // which the older plays a note; a click outside the rim on the newer one, within a note,
    // removes it at once.
    // Let go well within the beat before, so that a pointer a busy machine holds up still
    // makes that beat; should it miss it, the replacement is the next beat's.
    ASSERT_TRUE(hands.dropLoop(KitchenMap::kBass, 0, at(215, -4), false));
    waitUntil(inANote(lastJump, session.now() + 0.3, 0.0) - 0.7 * kBeat);
    ASSERT_TRUE(hands.release());
    const double replaced = MixSession::beatAfter(session.now(), start);
    waitUntil(inANote(replaced, replaced + 1.0, 0.1));
    // The moments asked for are where the performer really began, however late.
    const double stopping = session.now();
    ASSERT_TRUE(hands.click(at(258, -4)));
    kitchenRun::pause(0.8);

    // The bass again, alone, and the reset within a note.
    ASSERT_TRUE(hands.dropLoop(KitchenMap::kBass, 0, at(140, -4), false));
    session.waitForPhase(start, 0.5);
    ASSERT_TRUE(hands.release());
    const double again = MixSession::beatAfter(session.now(), start);
    waitUntil(inANote(again, again + 1.0, 0.1));
    const double resetting = session.now();
    ASSERT_TRUE(hands.key("r"));
    kitchenRun::pause(1.0);

    const std::optional<AudioBuffer> mix = session.finish();
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->sampleRate, kRate);
    const std::vector<float> heard = mix->mono();

    double worst = 0.0, leastCut = 1e9;
    // `cuts`: the change ends a sound that plays (not a start, where nothing is cut).
    auto expectNoClick = [&](const std::string& what, double from, double to, bool cuts) {
        const double ratio = audioanalysis::stepRatio(*mix, from, to, kContext);
        RecordProperty(what + "_step_ratio", std::to_string(ratio));
        if (cuts) {
            const double cut = cutWouldBe(*mix, from, to);
            RecordProperty(what + "_cut_would_be", std::to_string(cut));
            leastCut = std::min(leastCut, cut);
        }
        worst = std::max(worst, ratio);
        EXPECT_GE(ownSteps(*mix, from, to), kSounding) << what << ": the music does not sound around it";
        EXPECT_LE(ratio, kStepLimit) << what << " between " << from << " and " << to << " s: a step " << ratio
                                     << " times the music's own largest within " << kContext * 1000
                                     << " ms around, against at most " << kStepLimit;
    };

    // The start: the first steps of the loop against those that follow.
    expectNoClick("start", start - 0.003, start + 0.01, false);

    // The volume change, from where the loop's gain starts to rise to where it has risen,
    // within the note; the gains before and after over the notes before and after.
    {
        const double note = dragged - 0.2 * kBeat;
        const double before = gainOver(heard, countryBass, note - 2 * kBeat + 0.03, 0.3, start);
        const double after = gainOver(heard, countryBass, note + 2 * kBeat + 0.03, 0.3, start);
        RecordProperty("volume_gain_before", std::to_string(before));
        RecordProperty("volume_gain_after", std::to_string(after));
        ASSERT_GT(after, 3.0 * before) << "the volume did not rise";
        // Where the pointer really moved, however late the machine let it.
        const double searchFrom = std::max(note + 0.02, movedFrom - 0.05), searchTo = movedTo + 0.2;
        double rise = -1.0, risen = -1.0;
        for (double t = searchFrom; t < searchTo && risen < 0.0; t += 0.001) {
            const double g = gainOver(heard, countryBass, t, 0.01, start);
            if (rise < 0.0 && g > before + 0.1 * (after - before)) rise = t;
            if (rise >= 0.0 && g > before + 0.9 * (after - before)) risen = t + 0.01;
        }
        ASSERT_GE(risen, 0.0) << "the volume did not rise from " << before << " to " << after << " between "
                              << searchFrom << " and " << searchTo << " s, the pointer moving from " << movedFrom
                              << " to " << movedTo << " s in the note from " << note << " s";
        RecordProperty("volume_change_ms", std::to_string((risen - rise) * 1000.0));
        expectNoClick("volume_change", rise - 0.01, risen + 0.01, true);
    }

    // The jumps, each within its leeway about its beat (the repeat test places them) and its
    // cross-fade.
    for (double due = firstJump; due < repeatEnded; due += kBeat)
        expectNoClick("jump_at_" + std::to_string(int(std::lround((due - start) / kBeat))), due - 0.025, due + 0.03,
                      true);

    // The replacement, where the newer loop starts (the older plays elsewhere in its sound).
    const double newer = audioanalysis::findStart(heard, countryBass, kRate, replaced - 0.3, replaced + 0.3, 1.0);
    ASSERT_GE(newer, 0.0) << "the newer bass is not heard";
    EXPECT_NEAR(newer, replaced, kBeat / 4);
    expectNoClick("replacement", newer - 0.01, newer + 0.01, true);

    // The removal and the reset: from 40 ms before the mix has fallen silent, which covers
    // their fades.
    auto expectSilencedCleanly = [&](const std::string& what, double asked) {
        const double silent = audioanalysis::firstQuietWindow(*mix, asked, asked + 0.5, 0.005, kSilent);
        ASSERT_GE(silent, 0.0) << what << " asked for at " << asked << " s did not silence the mix within 0.5 s";
        RecordProperty(what + "_silent_after_ms", std::to_string((silent - asked) * 1000.0));
        expectNoClick(what, silent - 0.04, silent + 0.005, true);
    };
    expectSilencedCleanly("removal", stopping);
    expectSilencedCleanly("reset", resetting);
    RecordProperty("worst_step_ratio", std::to_string(worst));
    RecordProperty("least_a_cut_would_be", std::to_string(leastCut));
}

}  // namespace
