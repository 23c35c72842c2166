// Loop files of the wrong kind, with lying headers or cut short, and files still being
// decoded when their sound is made: nothing blocks, nothing costs more than the file, and
// every refusal says why.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "SparseAiff.h"
#include "StallingOutput.h"
#include "engineOutput.h"
#include "offlineEngine.h"

namespace {

using namespace std::chrono;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class EngineLoopFile : public OfflineEngine {
protected:
    // The create, made on this thread (the engine's main thread) while a watchdog waits
    // 5 s for it: a FIFO's open that waits for a writer is then let go (the watchdog opens
    // it for writing), so that the test ends to say so.
    FMOD_RESULT createInTime(const std::string& path, FMOD_SOUND** sound, bool& inTime) {
        std::atomic<bool> done{false}, late{false};
        std::thread watchdog([&] {
            const auto until = steady_clock::now() + seconds(5);
            while (!done && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
            if (done) return;
            late = true;
            close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
        });
        const FMOD_RESULT result = FMOD_System_CreateSound(sys, path.c_str(), FMOD_SOFTWARE, nullptr, sound);
        done = true;
        watchdog.join();
        inTime = !late;
        return result;
    }
};

struct Refusal {
    const char* name;
    std::function<void(const std::string&)> make;
    FMOD_RESULT result;
    const char* why;
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

const Refusal kRefusals[] = {
    {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, FMOD_ERR_FORMAT,
     "it is not a regular file"},
    {"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, FMOD_ERR_FORMAT, "it is a folder"},
    {"Empty", [](const std::string& p) { std::ofstream{p}; }, FMOD_ERR_FORMAT, "the file is empty"},
    {"NotASound", [](const std::string& p) { std::ofstream{p} << "FORM but not really"; }, FMOD_ERR_FORMAT, ""},
    {"Missing", [](const std::string&) {}, FMOD_ERR_FILE_NOTFOUND, "No such file or directory"},
    // 128 MiB of samples once decoded, twice the bound.
    {"HeaderBeyondTheBound", [](const std::string& p) { ASSERT_TRUE(writeSparseAiff(p, 1u << 24)); }, FMOD_ERR_FORMAT,
     "its header gives 16777216 frames, more than the 64 MiB a sound may take decoded"},
};

class EngineLoopFileRefusal : public EngineLoopFile, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EngineLoopFileRefusal, IsSaidWithItsReasonAtOnce) {
    const Refusal& r = GetParam();
    const std::string path = folder + "loop.aif";
    r.make(path);
    // Queued for decoding ahead too, as the kitchen does at its start.
    FMOD_System_PrefetchSound(sys, path.c_str());
    FMOD_SOUND* sound = nullptr;
    bool inTime = false;
    CaptureStdout();
    const FMOD_RESULT result = createInTime(path, &sound, inTime);
    const std::string said = GetCapturedStdout();
    EXPECT_TRUE(inTime) << "the create waited 5 s and more";
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(said.rfind("sound engine: cannot load \"" + path + "\": " + r.why, 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    // What follows is not held up: another file loads and plays.
    FMOD_SOUND* other = load(tone(4800, 1000));
    play(other);
    EXPECT_GT(amplitudeAt(channelOf(render(4800), 0), 1000, kRate), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Files, EngineLoopFileRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut short of what its header says plays as far as it goes, and that is said with
// how much is there.
TEST_F(EngineLoopFile, ACutFileIsSaidWithHowMuchIsThereAndPlaysThatMuch) {
    for (bool aiff : {true, false}) {
        ToneFile t = tone(48000, 1000, 0.5);
        t.aiff = aiff;
        t.path = folder + (aiff ? "cut.aif" : "cut.wav");
        writeTone(t);
        const auto whole = std::filesystem::file_size(t.path);
        std::filesystem::resize_file(t.path, whole / 4);
        FMOD_SOUND* sound = nullptr;
        CaptureStdout();
        ASSERT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE, nullptr, &sound), FMOD_OK) << t.path;
        const std::string said = GetCapturedStdout();
        unsigned length = 0;
        FMOD_Sound_GetLength(sound, &length, FMOD_TIMEUNIT_PCM);
        EXPECT_GT(length, 48000u / 4 - 100) << t.path;
        EXPECT_LT(length, 48000u / 4) << t.path;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", length / 48000.0);
        EXPECT_EQ(said, "sound engine: \"" + t.path + "\" is cut short: it holds " + std::to_string(length) +
                            " of the 48000 frames its header gives (" + seconds +
                            " s of 1.00 s); it plays as far as it goes\n");
        play(sound);
        EXPECT_GT(amplitudeAt(channelOf(render(length / 2), 0), 1000, kRate), 0.1) << t.path;
        // Said once for the file, not at every load of it.
        CaptureStdout();
        ASSERT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE, nullptr, &sound), FMOD_OK);
        EXPECT_EQ(GetCapturedStdout(), "");
    }
}

// A sound made before its file is decoded: the create returns at once with the header's
// length, the sound does not play until its samples are here, and then it does.
class EnginePendingSound : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testFolder();
        ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
        ASSERT_EQ(engineInitWithOutput(sys, 32, std::make_unique<StallingOutput>()), FMOD_OK);
        ASSERT_EQ(engineSetDecodeWait(sys, 0), FMOD_OK);
    }
    void TearDown() override { FMOD_System_Close(sys); }

    FMOD_RESULT playOnce(FMOD_SOUND* sound) {
        FMOD_CHANNEL* channel = nullptr;
        return FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sound, 0, &channel);
    }
    // Frames until the sound plays or its decoding has failed, for 5 s at most.
    FMOD_RESULT playOnceReady(FMOD_SOUND* sound) {
        FMOD_RESULT result = FMOD_ERR_NOTREADY;
        for (int frame = 0; frame < 300 && result == FMOD_ERR_NOTREADY; ++frame) {
            std::this_thread::sleep_for(milliseconds(16));
            FMOD_System_Update(sys);
            result = playOnce(sound);
        }
        return result;
    }

    FMOD_SYSTEM* sys = nullptr;
    std::string folder;
};

TEST_F(EnginePendingSound, PlaysOnceItsFileIsDecoded) {
    ToneFile t = tone(48000 * 4, 1000);
    t.path = folder + "slow.wav";
    writeTone(t);
    FMOD_SOUND* sound = nullptr;
    ASSERT_EQ(FMOD_System_CreateSound(sys, t.path.c_str(), FMOD_SOFTWARE | FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
    unsigned length = 0;
    EXPECT_EQ(FMOD_Sound_GetLength(sound, &length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 48000u * 4);
    EXPECT_EQ(playOnce(sound), FMOD_ERR_NOTREADY) << "a sound whose samples are not decoded yet";
    EXPECT_EQ(playOnceReady(sound), FMOD_OK);
}

TEST_F(EnginePendingSound, ThatFailsIsSaidByAnUpdateAndNeverPlays) {
    const std::string path = folder + "loop.aif";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    FMOD_SOUND* sound = nullptr;
    ASSERT_EQ(FMOD_System_CreateSound(sys, path.c_str(), FMOD_SOFTWARE, nullptr, &sound), FMOD_OK);
    // Two seconds of frames that only update, as the kitchen's do between beats: the
    // decoder refuses the file in far less, and the update says so.
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 120; ++frame) {
        std::this_thread::sleep_for(milliseconds(16));
        FMOD_System_Update(sys);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "sound engine: cannot load \"" + path + "\": it is not a regular file\n");
    EXPECT_EQ(playOnce(sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(playOnce(sound), FMOD_ERR_FORMAT);
}

}  // namespace
