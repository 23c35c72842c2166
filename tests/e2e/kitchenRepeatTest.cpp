// A held loop moved into a quadrant of its pot's inner half repeats its last beats: n counted
// beats after the repeat was set (1, 2, 4 or 8, clockwise from the upper right), the sound
// jumps back to the place it had at the beat the repeat counts from, and again every n beats,
// on the beats of the one clock and without a click. Moved out of the inner half, it plays on
// from there, still on the grid of its start, however far into a beat each move came.
//
// Loops repeat their own phrases (a bar can equal the next), so a loop followed blindly
// through the mix seems to jump where it does not. The test knows when each repeat was set,
// and so at which beats the jumps are due and where they go: it asks at every beat whether the
// mix goes on as that schedule says, and at each jump whether the mix sounds like the jump
// rather than like going on. The saxophone has little of itself a few beats on (under 0.4 of
// correlation with any place 1, 2, 4 or 8 beats further, against 0.9 and more for the place it
// plays), and the loop lies alone in the mix.
//
// How close to its beat a jump is: a beat step runs in the first frame after the beat index
// changed, but what it starts or moves stands for the beat's own moment, and the engine lands
// it at that moment plus one fixed latency, to the sample; a jump is placed by the shape of
// its cross-fade. The start and every jump lie on one grid within 1 ms. A step that runs later
// than the latency (a frame a busy machine held up) lands as far into its sound as it is late:
// late, but at its place; it is left out of the grid, and may be one jump in four. Each run
// gives an account of every jump (its beat, when it was heard, where it went, how long its
// frame was held), and the program's log when the run fails.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "Correlator.h"
#include "KitchenMap.h"
#include "MixSession.h"
#include "Playback.h"
#include "Steps.h"

namespace {

using audioanalysis::AudioBuffer;
using Point = KitchenMap::Point;
constexpr double kBeat = MixSession::kBeat;
constexpr int kRate = MixSession::kRate;
constexpr double kOnBeat = 0.001;
// The engine's cross-fade of a jump.
constexpr double kJumpFade = 0.005;
// Past a jump's latency and cross-fade: the mix plays one place from here on.
constexpr double kSettled = 0.035;
// The place the loop plays fits the mix this well, low-pass and all; a place it does not play
// fits it far less.
constexpr double kPlays = 0.8;
constexpr double kClearly = 0.3;
// A move that the test saw done this close before the program counts the next beat may be
// taken in after it: up to 150 ms later on a busy two-core machine.
constexpr double kTakenInLate = 0.15;
// At most this share of the jumps may come from steps that ran later than the engine's
// latency: a busy machine holds up a frame now and then, a frame loop that is always late is
// a fault.
constexpr double kLateStepsShare = 0.25;
// The saxophone is bright: its own largest steps over 0.2 s are about as large as its mean
// level, so a cut between two of its places would stand out by less than a bass's would (the
// click test measures the jumps of a smooth bass). Up to 1.3 is measured here.
constexpr double kStepLimit = 1.6;

// One repeat of the performance: the held loop is moved one step, from just outside the
// quadrant to just inside it, early in a beat, and held still for `jumps` jumps.
struct Quadrant {
    int beats;
    Point from, to;  // from the pot's centre
    int jumps;
};

// Where the loop plays: from `start` on (mix time), the loop's place at t is t - offset.
struct Stretch {
    double start, offset;
};

double offsetAt(const std::vector<Stretch>& stretches, double t) {
    double offset = stretches.front().offset;
    for (const Stretch& s : stretches)
        if (s.start <= t) offset = s.offset;
    return offset;
}

// The offset under which the mix plays the loop over [t, t + length), searched in [low, high].
audioanalysis::Match placeOf(const std::vector<float>& mix, const std::vector<float>& loop, double t, double length,
                             double low, double high) {
    const long at = std::lround(t * kRate), n = std::lround(length * kRate);
    const std::vector<float> piece(mix.begin() + at, mix.begin() + at + n);
    // The piece at index `at` of the mix lies at index at - offset of the loop.
    audioanalysis::Match m =
        audioanalysis::bestMatch(piece, loop, at - std::lround(high * kRate), at - std::lround(low * kRate));
    if (m.at >= 0) m.at = at - m.at;  // now the offset, in samples
    return m;
}

// The machine as the run found it: its load and the processors the test may use.
std::string machine() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
    return "load " + one + " (5 min " + five + ") on " + std::to_string(usable) + " processors";
}

std::string ms(double seconds) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << seconds * 1000.0 << " ms";
    return out.str();
}

// The performance, heard; with `stalled` > 0 the frame loop is held up over the step of every
// jump, until that long past the beat it counts.
void repeatOnOneGrid(const std::string& name, double stalled) {
    MixSession session(name);
    ASSERT_FALSE(session.xvfb.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(session.ready);
    Performer& hands = session.hands;
    const std::vector<float> saxophone = MixSession::loopFile("Funk_Saxophone");
    ASSERT_FALSE(saxophone.empty());
    const std::string machineAtStart = machine();

    // Dropped beside the inner half, at the height of the pot's centre, so that the low-pass
    // stays open; then grabbed and held at the inner half's edge.
    const Point centre = KitchenMap::pot(0);
    auto at = [&](Point p) { return KitchenMap::offset(centre, p.first, p.second); };
    const double start = session.startClock(KitchenMap::kLead, 1, at({160, -4}), saxophone);
    ASSERT_GE(start, 0.0) << "the saxophone is not heard";
    ASSERT_TRUE(hands.drag({at({160, -4}), at({132, -4})}, false));

    // Each step crosses one axis, or the inner half's edge, by a few pixels; between them the
    // loop is brought within its quadrant to the next crossing, which changes its volume and
    // low-pass but not the repeat. The last step leaves the inner half and ends the repeat.
    const std::vector<Quadrant> quadrants = {{1, {132, -4}, {124, -4}, 4},
                                             {2, {124, -4}, {124, 4}, 3},
                                             {4, {4, 40}, {-4, 40}, 3},
                                             {8, {-124, 4}, {-124, -4}, 2}};
    const Point outside = {-132, -4};
    std::vector<double> setAt;
    // For each held step: the beat heard, and how long after the beat the frame loop counts
    // (kLatency before it) the hold let the frame loop go.
    std::vector<std::pair<double, double>> holds;
    Point held = quadrants.front().from;
    for (const Quadrant& q : quadrants) {
        if (q.from != held) {
            session.waitForPhase(start, 0.1);
            ASSERT_TRUE(hands.move({at(held), at(q.from)}));
        }
        // The pointer crosses at the move's last step, as xdotool is about to return: 20 ms
        // after it was started here, and up to 250 ms on a busy two-core machine. Begun a fifth
        // into the beat, the crossing and the frame that takes it in most often fall within it
        // (the analysis tells when they did not).
        session.waitForPhase(start, 0.2);
        const double asked = session.now();
        ASSERT_TRUE(hands.move({at(q.from), at(q.to)}));
        const double set = session.now();
        ::testing::Test::RecordProperty("repeat_" + std::to_string(q.beats) + "_move_took_ms",
                                        std::to_string((set - asked) * 1000.0));
        setAt.push_back(set);
        held = q.to;
        const double firstJump = MixSession::beatAfter(set, start) + (q.beats - 1) * kBeat;
        const double lastJump = firstJump + (q.jumps - 1) * q.beats * kBeat;
        for (double jump = firstJump; stalled > 0.0 && jump <= lastJump; jump += q.beats * kBeat)
            holds.push_back({jump, session.holdStep(jump, stalled) - (jump - MixSession::kLatency)});
        kitchenRun::pause(lastJump + kBeat - session.now());
    }
    session.waitForPhase(start, 0.2);
    ASSERT_TRUE(hands.move({at(held), at(outside)}));
    const double ended = session.now();
    kitchenRun::pause(MixSession::beatAfter(ended, start) + 3 * kBeat - session.now());
    const double released = session.now();
    ASSERT_TRUE(hands.release());
    kitchenRun::pause(0.3);
    const std::string machineAtEnd = machine();

    const std::optional<AudioBuffer> recorded = session.finish();
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->sampleRate, kRate);
    const std::vector<float> mix = recorded->mono();

    // The run's account, printed with it: what the test did, what it heard, what the machine
    // and the program said.
    std::ostringstream account;
    account << "the loop started at " << start << " s; " << machineAtStart << " at the start, " << machineAtEnd
            << " at the end; frames held " << ms(stalled) << " past each jump's step; the recording fell behind "
            << session.instrument->count("writing it fell behind") << " times\n";

    // The schedule, stretch by stretch: the loop plays from its start, and each repeat jumps
    // back at its beats to the loop's place at the beat it counts from.
    std::vector<Stretch> played = {{start, start}};
    double worstStay = -1.0, worstJump = 1.0, worstStep = 0.0, worstPlace = 0.0;
    int lateSteps = 0;
    std::vector<double> jumpMoments;
    for (size_t i = 0; i < quadrants.size(); ++i) {
        const Quadrant& q = quadrants[i];
        const std::string name = "repeat_" + std::to_string(q.beats);
        SCOPED_TRACE(name);
        const double set = setAt[i];
        const double window = std::min(q.beats * kBeat - 0.1, 0.4);
        // The beat the repeat counts from: the last one the program counted before the frame
        // that took the move in, most often the one before the test's moment. Its place is the
        // one after a jump at that beat (whose moment is measured a hair either side).
        double from = MixSession::beatAfter(set, start) - kBeat;
        auto placeAt = [&](double beat) { return beat - offsetAt(played, beat + kSettled); };
        // Whether the mix jumps, n beats after `beat`, to the place of `beat` rather than going on.
        auto jumpsFrom = [&](double beat) {
            const double due = beat + q.beats * kBeat;
            return MixSession::fit(mix, saxophone, due + kSettled, window, due - placeAt(beat)) >=
                   MixSession::fit(mix, saxophone, due + kSettled, window, offsetAt(played, due)) + kClearly;
        };
        // A busy machine can take in a move that returned late in its beat only after the
        // program counted the next one: the mix then goes on over the first jump's beat and
        // plays the schedule of the next.
        const bool lateInItsBeat = set - from > kBeat - MixSession::kLatency - kTakenInLate;
        if (lateInItsBeat && !jumpsFrom(from) && jumpsFrom(from + kBeat)) {
            from += kBeat;
            account << q.beats << "-beat repeat: its move, back " << ms(set - (from - kBeat))
                    << " into its beat, was taken in after the program counted the next\n";
        }
        const double placeAtFrom = placeAt(from);
        account << q.beats << "-beat repeat set " << ms(set - from) << " after the beat at " << from
                << " s, at the loop's place " << placeAtFrom << " s\n";
        // The repeat goes on until the next one is set, after the jumps the hold waited for.
        const double until = i + 1 < quadrants.size() ? setAt[i + 1] : ended;
        int jumps = 0;
        for (int m = 0;; ++m) {
            const double due = from + (q.beats + m * q.beats) * kBeat;
            if (due > until) break;
            ++jumps;
            const double stay = offsetAt(played, due);
            // Back at the place of `from`: after the jump the loop plays under this offset.
            const double goesTo = due - placeAtFrom;
            const double leeway = 0.035;
            const audioanalysis::Match found =
                placeOf(mix, saxophone, due + kSettled, window, goesTo - leeway, goesTo + leeway);
            ASSERT_GE(found.at, 0);
            const double offset = double(found.at) / kRate;
            const double near = audioanalysis::findSwitch(mix, saxophone, kRate, due - 0.06, due + 0.08, stay, offset);
            const double moment =
                audioanalysis::findJump(mix, saxophone, kRate, near - 0.008, near + 0.008, stay, offset, kJumpFade);
            // Past the jump, also one that came late.
            const double settled = std::max(due, moment) + kSettled;
            const double jumped = MixSession::fit(mix, saxophone, settled, window, offset);
            const double stayed = MixSession::fit(mix, saxophone, settled, window, stay);
            const double placeOff = goesTo - offset;  // how far on from the place of `from` it went
            worstPlace = std::max(worstPlace, std::fabs(placeOff));

            account << "  jump " << m << " due at " << due << " s: heard " << ms(moment - due) << " after it, "
                    << ms(placeOff) << " on from the place of its beat, fit " << jumped << " (going on " << stayed
                    << ")";
            for (const auto& hold : holds)
                if (std::fabs(hold.first - due) < 0.001)
                    account << "; its frame let go " << ms(hold.second) << " after the step's beat";
            // Heard late but at its place: the engine's way with a step that ran later than its
            // latency, as far into the sound as it was late. A frame that a busy machine holds
            // up, or takes up again late after the test's hold, makes such a step; its moment
            // then tells when the step ran, not where the engine puts a step that ran in time.
            const bool latePath = moment - due > kOnBeat && std::fabs(placeOff) <= kOnBeat;
            if (latePath)
                account << "; its step ran " << ms(MixSession::kLatency + moment - due)
                        << " after its beat, past the engine's " << ms(MixSession::kLatency)
                        << ": its moment is not counted in the grid";
            else
                account << "; its step ran within " << ms(MixSession::kLatency) << " of its beat";
            account << "\n";
            lateSteps += latePath;

            EXPECT_NEAR(offset, goesTo, kOnBeat)
                << "jump " << m << " due at " << due << " s goes " << ms(placeOff)
                << " on from the loop's place at the beat the repeat counts from (" << from
                << " s), limit 1 ms; the best place within " << ms(leeway) << " of it fits " << jumped;
            const double step = audioanalysis::stepRatio(*recorded, moment - 0.003, moment + 0.008, 0.1);
            worstStay = std::max(worstStay, stayed);
            worstJump = std::min(worstJump, jumped);
            if (!latePath) jumpMoments.push_back(moment);
            worstStep = std::max(worstStep, step);
            EXPECT_GE(jumped, kPlays) << "jump " << m << " due at " << due << " s";
            EXPECT_LE(stayed, jumped - kClearly) << "jump " << m << " due at " << due << " s: going on fits as well";
            EXPECT_NEAR(moment, due, kBeat / 4) << "jump " << m << " is not at its beat";
            EXPECT_LE(step, kStepLimit) << "a click at the jump at " << moment << " s";
            played.push_back({moment, offset});
        }
        EXPECT_GE(jumps, q.jumps);
        // Between the jumps, and before the first, the loop goes on: at every beat the mix
        // fits the schedule.
        for (double beat = MixSession::beatAfter(set, start); beat < until; beat += kBeat) {
            const double f = MixSession::fit(mix, saxophone, beat + kSettled, 0.2, offsetAt(played, beat + kSettled));
            EXPECT_GE(f, kPlays) << "at the beat at " << beat << " s";
        }
    }
    // After the repeat ended the loop plays on from where the last jump left it.
    account << "the repeat ended " << ms(ended - (MixSession::beatAfter(ended, start) - kBeat))
            << " into a beat; the loop went on under an offset " << ms(MixSession::offBeat(played.back().offset, start))
            << " off the grid of its start\n";
    for (double beat = MixSession::beatAfter(ended, start); beat + kSettled + 0.2 < released; beat += kBeat) {
        const double f = MixSession::fit(mix, saxophone, beat + kSettled, 0.2, played.back().offset);
        EXPECT_GE(f, kPlays) << "at the beat at " << beat << " s, after the repeat ended";
    }
    // Every place the loop played from lies on the grid of its start: at each beat it plays a
    // whole beat of its sound.
    for (const Stretch& s : played)
        EXPECT_LE(std::fabs(MixSession::offBeat(s.offset, start)), kOnBeat)
            << "from " << s.start << " s the loop plays " << ms(MixSession::offBeat(s.offset, start))
            << " off the grid of its start at " << start << " s (limit 1 ms)";
    ::testing::Test::RecordProperty("worst_fit_of_a_jump", std::to_string(worstJump));
    ::testing::Test::RecordProperty("worst_fit_of_going_on_instead", std::to_string(worstStay));
    // The grid of the clock as the loop's start and all its jumps show it: all lie within 1 ms
    // of their mean place on it.
    ASSERT_FALSE(jumpMoments.empty());
    double shift = 0.0;
    for (double t : jumpMoments) shift += MixSession::offBeat(t, start);
    shift /= double(jumpMoments.size() + 1);
    const double grid = start + shift;
    double worstOnBeat = std::fabs(shift);
    EXPECT_LE(std::fabs(shift), kOnBeat) << "the loop's start at " << start << " s is off the grid of its jumps";
    for (double t : jumpMoments) {
        worstOnBeat = std::max(worstOnBeat, std::fabs(MixSession::offBeat(t, grid)));
        EXPECT_LE(std::fabs(MixSession::offBeat(t, grid)), kOnBeat) << "the jump at " << t << " s";
    }
    ::testing::Test::RecordProperty("start_after_the_grid_ms", std::to_string(-shift * 1000.0));
    ::testing::Test::RecordProperty("worst_off_the_grid_ms", std::to_string(worstOnBeat * 1000.0));
    ::testing::Test::RecordProperty("worst_jump_place_off_its_beat_ms", std::to_string(worstPlace * 1000.0));
    ::testing::Test::RecordProperty("worst_step_ratio_at_a_jump", std::to_string(worstStep));
    ::testing::Test::RecordProperty("steps_later_than_the_latency", std::to_string(lateSteps));
    EXPECT_LE(lateSteps, kLateStepsShare * double(lateSteps + jumpMoments.size()))
        << lateSteps << " of " << lateSteps + jumpMoments.size() << " jumps came from steps that ran past the engine's "
        << ms(MixSession::kLatency) << " (at most a quarter)";
    std::cout << "What the run did and heard:\n" << account.str();
    if (::testing::Test::HasFailure()) std::cout << "The program's log:\n" << session.instrument->tail() << std::endl;
}

TEST(KitchenRepeat, AHeldLoopJumpsBackToWhereItWasSetEveryOneTwoFourOrEightBeats) {
    repeatOnOneGrid("kitchen-repeat", 0.0);
}

// Frames held up over every jump's beat, by less than the engine's latency for what a beat
// step moves: the jumps still land on their beats.
TEST(KitchenRepeat, JumpsMadeByLateFramesStillLandOnTheirBeats) { repeatOnOneGrid("kitchen-repeat-late", 0.015); }

}  // namespace
