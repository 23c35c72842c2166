// The real program under faults and bad input, in a window under Xvfb, played through
// xdotool and heard through its WAV output: broken assets, a taken port, no sound device, a
// data folder it cannot write, hostile datagrams at full rate, a window shrunk to a pixel
// and minimised, a thousand resets. Each time the program keeps running, loses nothing that
// still works, says what happened in its log, and leaves cleanly on Escape.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>

#include "AudioBuffer.h"
#include "Folder.h"
#include "KitchenMap.h"
#include "Levels.h"
#include "Performer.h"
#include "Program.h"
#include "TuioPort.h"
#include "XvfbSession.h"
#include "ofImage.h"
#include "oscTestPackets.h"

namespace {

using namespace kitchenRun;

constexpr int kDrums = KitchenMap::kDrums, kBass = KitchenMap::kBass;
// The centre of the pot in view before any pan.
const KitchenMap::Point kPotCentre = KitchenMap::pot(0);
const char* const kLogo = "images/orvan_logo.png";
const char* const kFirstDrums = "sound/Country_Drums.aif";

// Levels of the mix: a loop in the middle of its pot plays far above this, silence far below.
constexpr double kHeard = 0.005;
constexpr double kSilent = 1e-4;

// One run of the program in a folder of its own, on an X server of its own.
class Session {
public:
    Session(const std::string& name, const std::function<void(Folder&)>& spoil = {}, Program::Options options = {})
        : folder(KITCHEN_EXECUTABLE, KITCHEN_DATA_FOLDER, name), hands(xvfb.display) {
        if (spoil) spoil(folder);
        if (options.unprivileged) folder.handOver();
        if (!options.env.count("KITCHEN_AUDIO_OUTPUT")) options.env["KITCHEN_AUDIO_OUTPUT"] = "wav:" + wav().string();
        program.emplace(folder.exe, xvfb.display, folder.root / "kitchen.log", options);
    }

    ~Session() {
        if (!::testing::Test::HasFailure()) return;
        folder.keep = true;
        std::printf("the run's folder, log and mix stay in %s\n", folder.root.c_str());
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The window is up and the title left behind.
    ::testing::AssertionResult started() {
        if (xvfb.display.empty()) return ::testing::AssertionFailure() << "Xvfb did not start";
        if (!hands.findWindow()) return ::testing::AssertionFailure() << "no window\n" << program->tail();
        pause(0.8);
        if (!hands.click(512, 384)) return ::testing::AssertionFailure() << "no click";
        pause(0.3);
        return ::testing::AssertionSuccess();
    }

    // Drops a loop into the middle of the pot in view. The run's times count from the first.
    bool drop(int kind, int loop) {
        const bool ok = hands.dropLoop(kind, loop, kPotCentre);
        if (!firstDrop) firstDrop = Clock::now();
        return ok;
    }
    double sinceFirstDrop() const {
        return firstDrop ? std::chrono::duration<double>(Clock::now() - *firstDrop).count() : 0.0;
    }

    // Escape, and a clean exit; the failure says how it ended and what it said.
    ::testing::AssertionResult leaves() {
        if (!program->running())
            return ::testing::AssertionFailure() << "the program is gone before Escape: " << program->ending() << "\n"
                                                 << program->tail();
        hands.key("Escape");
        if (program->waitForExit(15)) {
            exited = Clock::now();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no clean exit on Escape: " << program->ending() << "\n"
                                             << program->tail();
    }

    fs::path wav() const { return folder.root / "mix.wav"; }
    // The mix from the first drop on. The file begins when the sound system opens, as the
    // kitchen starts, and ends at the exit.
    std::optional<audioanalysis::AudioBuffer> mix() const {
        std::optional<audioanalysis::AudioBuffer> file = audioanalysis::AudioBuffer::read(wav().string());
        if (!file || !firstDrop || !exited) return file;
        const double lead = file->seconds() - std::chrono::duration<double>(*exited - *firstDrop).count();
        if (lead > 0) file = file->slice(lead, file->seconds());
        return file;
    }

    XvfbSession xvfb;
    Folder folder;
    Performer hands;
    std::optional<Program> program;
    std::optional<Clock::time_point> firstDrop, exited;
};

// The RMS of the mix between two moments, in seconds from its start.
double levelBetween(const audioanalysis::AudioBuffer& mix, double from, double to) {
    const audioanalysis::AudioBuffer part = mix.slice(from, to);
    return part.frames > 0 ? audioanalysis::rms(part) : 0.0;
}

// The quietest half second between two moments: a loop that plays on leaves none silent.
double quietestHalfSecond(const audioanalysis::AudioBuffer& mix, double from, double to) {
    double quietest = 1e9;
    for (double t = from; t + 0.5 <= to; t += 0.5) quietest = std::min(quietest, levelBetween(mix, t, t + 0.5));
    return quietest;
}

// ---- broken assets ------------------------------------------------------------------------

struct AssetFaultCase {
    const char* name;
    std::function<void(Folder&)> spoil;
    bool unprivileged;  // the fault is a permission, which root does not heed
    bool dataFolderGone;
};

void PrintTo(const AssetFaultCase& c, std::ostream* out) { *out << c.name; }

void spoilBoth(Folder& f, Folder::Fault fault) {
    f.spoil(kLogo, fault);
    f.spoil(kFirstDrums, fault);
}

const AssetFaultCase kAssetFaults[] = {
    {"FilesMissing", [](Folder& f) { spoilBoth(f, Folder::Missing); }, false, false},
    {"FilesUnreadable", [](Folder& f) { spoilBoth(f, Folder::Unreadable); }, true, false},
    {"FilesNotOfTheirKind", [](Folder& f) { spoilBoth(f, Folder::NotItsKind); }, false, false},
    {"FilesEmpty", [](Folder& f) { spoilBoth(f, Folder::Empty); }, false, false},
    {"DataFolderMissing", [](Folder& f) { fs::remove_all(f.data); }, false, true},
    {"DataFolderUnreadable", [](Folder& f) { fs::permissions(f.data, fs::perms::none); }, true, true},
};

class AssetFaults : public ::testing::TestWithParam<AssetFaultCase> {};

// The logo and the first drum loop are broken (or the whole data folder): the title shows
// no logo and says so, the broken loop is dropped and stays silent, and another loop plays.
TEST_P(AssetFaults, TheProgramSaysWhatIsBrokenAndPlaysWhatIsNot) {
    const AssetFaultCase& c = GetParam();
    Program::Options options;
    options.unprivileged = c.unprivileged;
    Session run(std::string("assets-") + c.name, c.spoil, options);
    ASSERT_TRUE(run.started());

    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(0.6);
    ASSERT_TRUE(run.drop(kBass, 0));
    pause(1.8);
    const double bassEnd = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    const Program& p = *run.program;
    EXPECT_EQ(p.count("OF: ERROR: Couldn't load image from images/orvan_logo.png"), 1u) << p.tail();
    EXPECT_GE(p.count("ofImage: draw(): the image is empty"), 1u);
    const std::string drums = (run.folder.data / kFirstDrums).string();
    EXPECT_EQ(p.count("OF: ERROR: ofFmodSoundPlayer: Could not load sound file " + drums), 1u) << p.tail();

    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    const double bass = levelBetween(*mix, bassEnd - 1.0, bassEnd - 0.1);
    if (c.dataFolderGone) {
        EXPECT_EQ(p.count("ofFmodSoundPlayer: Could not load sound file"), 2u) << p.tail();
        EXPECT_LT(bass, kSilent);
    } else {
        EXPECT_EQ(p.count("ofFmodSoundPlayer: Could not load sound file"), 1u) << "only the broken loop";
        EXPECT_GT(bass, kHeard) << "the bass loop plays";
    }
}

INSTANTIATE_TEST_SUITE_P(Program, AssetFaults, ::testing::ValuesIn(kAssetFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The first drum loop's file is of the wrong kind, claims far more than it holds, or is cut
// short: the frames go on (the drop of another loop is heard), the log says why the file is
// refused, or how much of it plays, and no lying header costs memory.
struct LoopFileCase {
    const char* name;
    Folder::Fault fault;
    const char* said;  // after the file's name in the engine's line
    bool refused;
};

void PrintTo(const LoopFileCase& c, std::ostream* out) { *out << c.name; }

const LoopFileCase kLoopFileFaults[] = {
    {"Fifo", Folder::Fifo, ": it is not a regular file", true},
    {"Folder", Folder::AFolder, ": it is a folder", true},
    {"Empty", Folder::Empty, ": the file is empty", true},
    {"ClaimsGigabytes", Folder::ClaimsGigabytes,
     ": its header gives 268435456 frames, more than the 64 MiB a sound may take decoded", true},
    {"CutShort", Folder::CutShort, " is cut short: it holds 24986 of the ", false},
};

class LoopFileFaults : public ::testing::TestWithParam<LoopFileCase> {};

TEST_P(LoopFileFaults, TheFramesGoOnAndTheLogSaysWhy) {
    const LoopFileCase& c = GetParam();
    Session run(std::string("loop-file-") + c.name, [&](Folder& f) { f.spoil(kFirstDrums, c.fault); });
    ASSERT_TRUE(run.started());
    const long startKb = run.program->residentKb();
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(0.6);
    ASSERT_TRUE(run.drop(kBass, 0));
    pause(1.8);
    const double bassEnd = run.sinceFirstDrop();
    const long droppedKb = run.program->residentKb();
    ::testing::Test::RecordProperty("resident_kb_after_drops", int(droppedKb));
    ASSERT_TRUE(run.leaves());

    const Program& p = *run.program;
    const std::string drums = fs::weakly_canonical(run.folder.data / kFirstDrums).string();
    const std::string engineLine =
        c.refused ? "sound engine: cannot load \"" + drums + "\"" + c.said : "sound engine: \"" + drums + "\"" + c.said;
    EXPECT_EQ(p.count(engineLine), 1u) << p.tail();
    EXPECT_EQ(
        p.count("OF: ERROR: ofFmodSoundPlayer: Could not load sound file " + (run.folder.data / kFirstDrums).string()),
        c.refused ? 1u : 0u)
        << p.tail();
    EXPECT_LT(std::max(startKb, droppedKb), 400000)
        << "resident kB at the start " << startKb << ", after the drops " << droppedKb;
    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(levelBetween(*mix, bassEnd - 1.0, bassEnd - 0.1), kHeard) << "the bass loop dropped after it";
}

INSTANTIATE_TEST_SUITE_P(Program, LoopFileFaults, ::testing::ValuesIn(kLoopFileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the outside world --------------------------------------------------------------------

TEST(ProgramFaults, PortAlreadyTakenIsSaidOnceAndTheMouseStillPlays) {
    ASSERT_TRUE(waitForTuioPort(30)) << "another program holds port 3333";
    const int fd = bindUdpPort(3333);
    ASSERT_GE(fd, 0);

    Session run("port-taken");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.5);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());
    close(fd);

    EXPECT_EQ(run.program->count("OF: ERROR: ofxOscReceiver: unable to bind udp socket to port 3333"), 1u)
        << run.program->tail();
    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(levelBetween(*mix, end - 0.9, end - 0.1), kHeard);
}

TEST(ProgramFaults, NoAudioDeviceFallsBackToSilenceWithOneLine) {
    std::error_code none;
    for (auto it = fs::directory_iterator("/dev/snd", none); it != fs::directory_iterator(); it.increment(none))
        if (it->path().filename().string().rfind("pcm", 0) == 0) GTEST_SKIP() << "this machine has a sound device";

    Program::Options options;
    options.env["KITCHEN_AUDIO_OUTPUT"] = "";  // unset: the default device
    Session run("no-audio-device", {}, options);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(0.6);
    // A reset and a second drop reuse the sound system: no second attempt, no second line.
    run.hands.key("r");
    pause(0.3);
    run.hands.click(512, 384);
    pause(0.3);
    ASSERT_TRUE(run.drop(kBass, 0));
    pause(0.6);
    ASSERT_TRUE(run.leaves());

    const Program& p = *run.program;
    EXPECT_EQ(p.count("sound engine: no audio device could be opened; the mix goes to the silent output"), 1u)
        << p.tail();
    EXPECT_EQ(p.count("ALSA"), 0u) << "the sound library's own probing stays quiet\n" << p.tail();
    EXPECT_EQ(p.count("ofFmodSoundPlayer"), 0u) << p.tail();
}

// Two screenshots, one before and one after a loop's drop, that cannot be saved: each is said,
// and the loop plays on to the program's clean exit.
void twoScreenshotsRefused(Session& run) {
    ASSERT_TRUE(run.started());
    run.hands.key("s");
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(0.8);
    run.hands.key("s");
    pause(1.2);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    EXPECT_EQ(run.program->count("OF: ERROR: ofImage: saveImage(): couldn't save image to " + run.folder.data.string() +
                                 "/screenshot_"),
              2u)
        << run.program->tail();
    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(levelBetween(*mix, end - 1.0, end - 0.1), kHeard) << "the loop plays on";
}

// Root writes into any folder; the program runs as nobody so the folder's mode holds.
TEST(ProgramFaults, ReadOnlyDataFolderTurnsEveryScreenshotIntoALogLine) {
    Program::Options options;
    options.unprivileged = true;
    const auto readOnly = [](Folder& f) {
        fs::permissions(f.data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    };
    Session run("read-only", readOnly, options);
    twoScreenshotsRefused(run);
    EXPECT_TRUE(run.folder.screenshots().empty());
}

// The part file of every screenshot the next half minute could save is taken beforehand: a
// link to a file outside the data folder for one second, a FIFO that no one reads for the
// next. Each save is refused with its reason, the file outside is left as it was, and the
// frame loop never waits: the loop plays on and Escape ends the program.
TEST(ProgramFaults, APartFileTakenByALinkOrAFifoIsRefusedAndHoldsNothingUp) {
    Session run("part-taken");
    const fs::path outside = run.folder.root / "outside.txt";
    std::ofstream(outside) << "not a picture";
    const std::time_t now = std::time(nullptr);
    for (int ahead = 0; ahead < 30; ++ahead) {
        const std::time_t at = now + ahead;
        std::tm t{};
        localtime_r(&at, &t);
        char name[64];
        std::strftime(name, sizeof name, "screenshot_%Y%m%d_%Hh%Mm%Ss.png.part", &t);
        const fs::path part = run.folder.data / name;
        if (ahead % 2)
            fs::create_symlink(outside, part);
        else
            ASSERT_EQ(mkfifo(part.c_str(), 0644), 0);
    }
    twoScreenshotsRefused(run);
    EXPECT_EQ(run.program->count(": File exists"), 2u) << run.program->tail();
    EXPECT_EQ(fs::file_size(outside), 13u) << "the file outside the data folder was written";
    for (const fs::path& shot : run.folder.screenshots())
        EXPECT_EQ(shot.extension(), ".part") << "a picture saved through what stood at its part's name";
}

// The whole program held still for two seconds (a machine too busy to run it), then let go:
// the audio thread renders what it owes, so the recording keeps the time that really passed
// and every moment found in it by counting back from the exit stays where it was.
TEST(ProgramFaults, ARecordingKeepsRealTimeThroughAHoldUp) {
    Session run("held-up");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.5);
    constexpr double kHoldUp = 2.0;
    ASSERT_EQ(kill(run.program->pid, SIGSTOP), 0);
    pause(kHoldUp);
    ASSERT_EQ(kill(run.program->pid, SIGCONT), 0);
    pause(1.5);
    const double played = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    const auto file = audioanalysis::AudioBuffer::read(run.wav().string());
    ASSERT_TRUE(file.has_value());
    // The drums start at the first beat after the drop: the file's first sound.
    double start = -1;
    for (double t = 0; t + 0.01 <= file->seconds(); t += 0.01)
        if (levelBetween(*file, t, t + 0.01) > kHeard) {
            start = t;
            break;
        }
    ASSERT_GE(start, 0) << "the drums were not heard";
    const double recorded = file->seconds() - start;
    // The loop waits up to a beat (0.5 s) for its start and the exit takes a moment; a
    // hold-up skipped would be missing whole.
    EXPECT_GT(recorded, played - 0.8) << "the recording holds " << recorded << " s from the drums' start, the run "
                                      << played << " s from the drop: the " << kHoldUp << " s hold-up was skipped";
    EXPECT_LT(recorded, played + 0.5) << "the recording holds " << recorded << " s from the drums' start, the run "
                                      << played << " s from the drop";
}

// Told to stop by a signal (by the service manager, by Ctrl-C, by the terminal it was started
// from closing): the program leaves as on Escape, and the recording holds the run to its end.
class StopSignals : public ::testing::TestWithParam<int> {};

TEST_P(StopSignals, EndTheProgramCleanlyWithTheWholeRecording) {
    Session run(std::string("signal-") + sigabbrev_np(GetParam()));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(2.5);
    const double played = run.sinceFirstDrop();
    ASSERT_EQ(kill(run.program->pid, GetParam()), 0);
    EXPECT_TRUE(run.program->waitForExit(15))
        << "SIG" << sigabbrev_np(GetParam()) << ": " << run.program->ending() << "\n"
        << run.program->tail();
    const auto file = audioanalysis::AudioBuffer::read(run.wav().string());
    ASSERT_TRUE(file.has_value()) << "no readable recording";
    // The file begins before the first drop, as the kitchen starts; one cut at the signal
    // lacks the interval since its header was last brought up to date.
    EXPECT_GT(file->seconds(), played) << "the recording holds " << file->seconds() << " s, the run " << played
                                       << " s from the drop to SIG" << sigabbrev_np(GetParam());
    EXPECT_GT(levelBetween(*file, file->seconds() - 0.6, file->seconds() - 0.1), kHeard)
        << "the drums at the recording's end";
}

INSTANTIATE_TEST_SUITE_P(Program, StopSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The data folder on a disk of 64 KiB (a tmpfs in a mount namespace of the test's own, with
// the assets mounted into it from the run's folder): screenshots fill it, and from then on
// each one is written whole or not at all, the log says which could not be saved and why,
// and once there is room again the next one is saved whole.
class SmallDisk {
public:
    // The mount namespace of this test process; false where it may not have one (not root).
    static bool ownNamespace() {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    explicit SmallDisk(Folder& folder) : data(folder.data), disk(folder.root / "small-disk") {
        fs::create_directories(disk);
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return;
        for (const char* assets : {"sound", "images"}) {
            fs::create_directory(disk / assets);
            if (mount((data / assets).c_str(), (disk / assets).c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        }
        ready = mount(disk.c_str(), data.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    }
    ~SmallDisk() {
        umount2(data.c_str(), MNT_DETACH);
        umount2(disk.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    fs::path data, disk;
    bool ready = false;
};

TEST(ProgramFaults, AFullDiskSavesEachScreenshotWholeOrNotAtAll) {
    if (!SmallDisk::ownNamespace()) GTEST_SKIP() << "no mount namespace of its own: run as root to test a full disk";
    std::optional<SmallDisk> disk;
    Session run("full-disk", [&](Folder& f) { disk.emplace(f); });
    ASSERT_TRUE(disk->ready) << "the small disk could not be mounted over " << disk->data;
    ASSERT_TRUE(run.started());
    // Screenshots are named by the second: one press in the middle of each second, so that a
    // slow moment of the program does not give two the same name.
    const int kPresses = 12;
    for (int i = 0; i < kPresses; ++i) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        pause(1.5 - std::chrono::duration<double>(now).count() +
              std::floor(std::chrono::duration<double>(now).count()));
        run.hands.key("s");
    }
    pause(1.0);
    const std::vector<fs::path> filled = run.folder.screenshots();
    for (const fs::path& shot : filled) {
        EXPECT_EQ(shot.extension(), ".png") << "left behind: " << shot;
        ofImage picture;
        EXPECT_TRUE(picture.loadImage(shot.string()) && picture.getWidth() == 400 && picture.getHeight() == 300)
            << "a cut or empty picture: " << shot << " of " << fs::file_size(shot) << " bytes";
        fs::remove(shot);
    }
    run.hands.key("s");
    pause(0.5);
    const std::vector<fs::path> afterRoom = run.folder.screenshots();
    ASSERT_TRUE(run.leaves());

    const std::string failed =
        "OF: ERROR: ofImage: saveImage(): couldn't save image to " + run.folder.data.string() + "/screenshot_";
    const size_t failures = run.program->count(failed);
    RecordProperty("screenshots_saved", std::to_string(filled.size()));
    RecordProperty("screenshots_refused", std::to_string(failures));
    EXPECT_GE(failures, 1u) << "64 KiB held all " << kPresses << " screenshots\n" << run.program->tail();
    EXPECT_EQ(run.program->count(".png: No space left on device"), failures) << run.program->tail();
    EXPECT_EQ(filled.size() + failures, size_t(kPresses))
        << filled.size() << " saved and " << failures << " refused of " << kPresses << " presses\n"
        << run.program->tail();
    ASSERT_EQ(afterRoom.size(), 1u) << "with room again, one more screenshot";
    ofImage last;
    EXPECT_TRUE(last.loadImage(afterRoom[0].string()) && last.getWidth() == 400) << afterRoom[0];
}

// ---- hostile input ------------------------------------------------------------------------

// The fuzz corpus over UDP as fast as the loopback takes it, while a loop plays: the loop
// plays on without a gap, the frames go on (a key pressed in the middle of the flood is
// heard at once), memory stays put, and the dropped datagrams are logged.
TEST(ProgramFaults, HostileDatagramsAtFullRateChangeNothingThatPlays) {
    std::vector<oscTest::Datagram> corpus;
    for (const auto& entry : fs::directory_iterator(KITCHEN_OSC_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(corpus.empty());
    ASSERT_TRUE(waitForTuioPort(30)) << "another program holds port 3333";

    Session run("hostile");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.0);
    const long memoryBefore = run.program->residentKb();

    const double floodStart = run.sinceFirstDrop();
    std::atomic<long> sent{0};
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        oscTest::Sender to(3333);
        while (flooding)
            for (const auto& d : corpus) sent += to.send(d);
    });
    pause(2.0);
    const long memoryDuring = run.program->residentKb();
    run.hands.key("r");
    const double resetAt = run.sinceFirstDrop();
    pause(1.5);
    flooding = false;
    flood.join();
    const double floodEnd = run.sinceFirstDrop();
    pause(0.5);
    ASSERT_TRUE(run.leaves());

    RecordProperty("datagrams_sent", std::to_string(sent.load()));
    RecordProperty("memory_growth_kb", std::to_string(memoryDuring - memoryBefore));
    EXPECT_GT(sent.load(), 10000);
    EXPECT_LT(memoryDuring - memoryBefore, 64 * 1024) << "memory grew by " << memoryDuring - memoryBefore << " kB";
    EXPECT_GT(run.program->count("ofxOscReceiver: dropped a datagram"), 0u);

    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(quietestHalfSecond(*mix, floodStart, resetAt), kHeard) << "the loop plays on through the flood";
    EXPECT_LT(levelBetween(*mix, resetAt + 0.4, floodEnd), kSilent) << "the reset is heard in the middle of the flood";
}

// ---- the window ---------------------------------------------------------------------------

TEST(ProgramFaults, WindowShrunkToAPixelAndMinimisedComesBackAsItWas) {
    Session run("window");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.0);
    // Screenshots are named by the second: they are taken more than a second apart.
    run.hands.key("s");
    pause(1.1);
    const double start = run.sinceFirstDrop();

    ASSERT_TRUE(run.hands.resize(1, 1));
    pause(0.6);
    ASSERT_TRUE(run.hands.focus());
    run.hands.key("s");  // a picture of a single pixel, scaled up
    pause(0.6);
    ASSERT_TRUE(run.hands.resize(1024, 768));
    pause(0.6);
    ASSERT_TRUE(run.hands.minimise());
    pause(0.8);
    ASSERT_TRUE(run.hands.restore());
    pause(0.6);
    run.hands.key("s");
    pause(0.4);
    // The menu is where it was: a second loop still goes into the pot.
    ASSERT_TRUE(run.drop(kBass, 0));
    pause(1.0);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    std::vector<fs::path> shots = run.folder.screenshots();
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), 3u);
    std::vector<ofImage> pictures(3);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(pictures[i].loadImage(shots[i].string()));
        EXPECT_EQ(pictures[i].getWidth(), 400);
        EXPECT_EQ(pictures[i].getHeight(), 300);
    }
    const auto redAtPotCentre = [](const ofImage& shot) {
        const int x = kPotCentre.first * 400 / 1024, y = kPotCentre.second * 300 / 768;
        const size_t i = size_t(y * 400 + x) * size_t(shot.getBytesPerPixel());
        return int(shot.getPixels()[i]) - int(shot.getPixels()[i + 1]);
    };
    EXPECT_GT(redAtPotCentre(pictures[0]), 40) << "the red loop in the middle of its pot";
    EXPECT_GT(redAtPotCentre(pictures[2]), 40) << "still there after the resizes";

    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(quietestHalfSecond(*mix, start, end - 0.1), kHeard) << "the loop plays on through it all";
    EXPECT_EQ(run.program->count("ofFmodSoundPlayer"), 0u) << run.program->tail();
}

// A thousand presses of 'r' while loops play: each reset leaves no loop playing, builds a
// new menu tree in place of the old one, and memory stays where it was.
TEST(ProgramFaults, AThousandResetsLeaveNoLoopAndNoMemoryBehind) {
    Session run("resets");
    ASSERT_TRUE(run.started());
    // A first round, so that the memory measured next holds everything a round needs.
    ASSERT_TRUE(run.drop(kDrums, 0));
    ASSERT_TRUE(run.drop(kBass, 0));
    pause(0.8);
    run.hands.key("r", 50);
    pause(0.3);
    run.hands.click(512, 384);
    pause(0.3);
    ASSERT_TRUE(run.drop(kDrums, 1));
    ASSERT_TRUE(run.drop(kBass, 1));
    pause(1.2);
    const double playing = run.sinceFirstDrop();
    const long memoryBefore = run.program->residentKb();

    ASSERT_TRUE(run.hands.key("r", 1000));
    pause(0.5);
    const long memoryAfter = run.program->residentKb();
    const double resetsDone = run.sinceFirstDrop();
    pause(1.0);

    // The last tree is a working menu.
    run.hands.click(512, 384);
    pause(0.3);
    ASSERT_TRUE(run.drop(kDrums, 2));
    pause(1.5);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    RecordProperty("memory_growth_kb", std::to_string(memoryAfter - memoryBefore));
    // A thousand lost menu trees (17 nodes with their polygons) would be megabytes.
    EXPECT_LT(memoryAfter - memoryBefore, 1024) << "memory grew by " << memoryAfter - memoryBefore << " kB";
    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(levelBetween(*mix, playing - 0.9, playing - 0.1), kHeard) << "two loops were playing";
    EXPECT_LT(levelBetween(*mix, resetsDone, resetsDone + 0.9), kSilent) << "no loop is left after the resets";
    EXPECT_GT(levelBetween(*mix, end - 0.9, end - 0.1), kHeard) << "a loop dropped after them plays";
}

// ---- input that is no gesture ---------------------------------------------------------

// A wheel turned while a copy of a loop is held over the pot is no release: nothing drops
// until the button lets go.
TEST(ProgramInput, AWheelTurnedInADragDropsNothing) {
    Session run("wheel");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.hands.dropLoop(kDrums, 0, kPotCentre, false));
    run.firstDrop = Clock::now();
    ASSERT_TRUE(run.hands.turnWheel());
    pause(1.5);
    const double wheelEnd = run.sinceFirstDrop();
    ASSERT_TRUE(run.hands.release());
    pause(1.5);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_LT(levelBetween(*mix, wheelEnd - 1.0, wheelEnd), kSilent) << "a notch of the wheel dropped the loop";
    EXPECT_GT(levelBetween(*mix, end - 0.9, end - 0.1), kHeard) << "the release drops it";
}

// 'r' held down for two seconds while X repeats it: the kitchen plays on while the key is
// down, and its release empties the kitchen once.
TEST(ProgramInput, AHeldResetKeyResetsOnceWhenLetGo) {
    Session run("held-r");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.2);
    const double held = run.sinceFirstDrop();
    ASSERT_TRUE(run.hands.holdKey("r", 2.0));
    const double letGo = run.sinceFirstDrop();
    pause(1.2);
    ASSERT_TRUE(run.leaves());

    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(quietestHalfSecond(*mix, held, letGo - 0.2), kHeard) << "the loop plays on while 'r' is held";
    EXPECT_LT(levelBetween(*mix, letGo + 0.5, letGo + 1.1), kSilent) << "letting go of 'r' resets";
}

// One datagram puts a cursor at infinity and an empty "alive" lifts it: it leaves no point
// behind, so the mouse alone still pans the kitchen and cross-fades the loop away.
TEST(ProgramInput, ACursorAtInfinityLeavesNoPointBehind) {
    ASSERT_TRUE(waitForTuioPort(30)) << "another program holds port 3333";
    Session run("cursor-at-infinity");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.2);
    const double before = run.sinceFirstDrop();
    const oscTest::Sender tracker(3333);
    ASSERT_TRUE(tracker.send(oscTest::tuioFrame({5}, {{5, INFINITY, INFINITY}})));
    ASSERT_TRUE(tracker.send(oscTest::tuioFrame({}, {})));
    pause(0.3);
    // From the empty background far to the right: a pan of 0.88 leaves the pot in view an
    // eighth of its gain.
    ASSERT_TRUE(run.hands.drag({{100, 600}, {1000, 600}}));
    pause(1.2);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    const double loud = levelBetween(*mix, before - 0.9, before - 0.1);
    const double panned = levelBetween(*mix, end - 0.9, end - 0.1);
    EXPECT_GT(loud, kHeard);
    EXPECT_LT(panned, 0.4 * loud) << "the mouse's pan did not cross-fade: " << panned << " against " << loud;
}

// Hostile traffic for three seconds: messages of 65 000 arguments of a type that is not kept,
// "set" messages cut short, each for an id of its own, far beyond the live cursors' bound.
// Each kind of line is said at most once a second with a count of the rest, so the log grows
// by the second, not by the datagram, and the program plays on.
TEST(ProgramInput, HostileMessagesGrowTheLogByTheSecondNotByTheDatagram) {
    oscTest::Datagram flags = oscTest::bytes("/mix\0\0\0\0,");
    flags.insert(flags.end(), 65000, 'T');
    flags.resize(flags.size() + 4 - flags.size() % 4, '\0');
    ASSERT_TRUE(waitForTuioPort(30)) << "another program holds port 3333";
    Session run("hostile-log");
    ASSERT_TRUE(run.started());
    pause(0.5);
    const size_t logBefore = fs::file_size(run.program->log);

    const oscTest::Sender to(3333);
    long datagrams = 0, bytes = 0;
    int32_t id = 1000;
    const Clock::time_point stop = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < stop) {
        if (to.send(flags)) ++datagrams, bytes += long(flags.size());
        for (int i = 0; i < 20; ++i) {
            oscTest::Writer w;
            w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << ++id << osc::EndMessage;
            if (to.send(w.datagram())) ++datagrams, bytes += long(w.out.Size());
        }
        pause(0.005);
    }
    pause(1.5);  // the counts of the last second are said
    ASSERT_TRUE(run.drop(kDrums, 0));
    pause(1.5);
    const double end = run.sinceFirstDrop();
    ASSERT_TRUE(run.leaves());

    const Program& p = *run.program;
    const size_t grown = fs::file_size(p.log) - logBefore;
    RecordProperty("datagrams_sent", std::to_string(datagrams));
    RecordProperty("bytes_sent", std::to_string(bytes));
    RecordProperty("log_bytes", std::to_string(grown));
    RecordProperty("log_bytes_per_datagram", std::to_string(double(grown) / double(std::max(1L, datagrams))));
    EXPECT_GT(datagrams, 3000);
    EXPECT_LT(grown, 16u * 1024) << grown << " bytes of log for " << datagrams << " datagrams\n" << p.tail();
    EXPECT_GE(p.count("message argument is not int, float, or string"), 1u);
    EXPECT_GE(p.count("more message arguments were not int, float, or string"), 1u);
    EXPECT_GE(p.count("is left out"), 1u);
    EXPECT_GE(p.count("more cursors left out"), 1u);
    EXPECT_GE(p.count("more reads of arguments that are not there"), 1u);
    const auto mix = run.mix();
    ASSERT_TRUE(mix.has_value());
    EXPECT_GT(levelBetween(*mix, end - 0.9, end - 0.1), kHeard) << "a loop dropped after the flood plays";
}

}  // namespace
