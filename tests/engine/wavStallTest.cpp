// The WAV output on a disk that stalls: every write to the recording blocks while the test
// holds it (this executable's own write(), which the sound file library calls, stands in for
// the file system's). The mix keeps its time meanwhile; a stall the ring holds loses nothing,
// and one it cannot hold is said, with where and how much.
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <thread>

#include "Mixer.h"
#include "WavFileOutput.h"
#include "offlineEngine.h"

namespace {

std::atomic<bool> stalling{false};
std::atomic<ino_t> stalledFile{0};

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    struct stat st;
    if (stalling.load() && fstat(fd, &st) == 0 && st.st_ino == stalledFile.load())
        while (stalling.load()) usleep(1000);
    return syscall(SYS_write, fd, bytes, count);
}

namespace {

using namespace std::chrono;
constexpr int kRate = 48000;
using Clock = steady_clock;

double since(Clock::time_point t) { return duration<double>(Clock::now() - t).count(); }

// Holds every write to the file from now until release().
struct Stall {
    explicit Stall(const std::string& path) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) stalledFile = st.st_ino;
        stalling = true;
    }
    ~Stall() { release(); }
    void release() { stalling = false; }
};

// A sawtooth of `period` frames on each side (the right's another period), from -0.4 to 0.4:
// every frame steps by the same amount but at the wrap, so a missing stretch shows as a step
// of another size.
std::string writeSaw(const std::string& path, int leftPeriod, int rightPeriod) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const int frames = leftPeriod * rightPeriod;
    std::vector<float> samples(size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        samples[2 * size_t(f)] = float(-0.4 + 0.8 * (f % leftPeriod) / leftPeriod);
        samples[2 * size_t(f) + 1] = float(-0.4 + 0.8 * (f % rightPeriod) / rightPeriod);
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return "";
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

std::vector<float> readWav(const std::string& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> mix(size_t(info.frames) * 2);
    sf_readf_float(file, mix.data(), info.frames);
    sf_close(file);
    return mix;
}

// Frames from the first sounding one on in which side c of the saw does not step as it should:
// by its step, or back by its height at the wrap (within the 16 bits' rounding).
long brokenSteps(const std::vector<float>& mix, size_t from, int c, int period) {
    const double step = 0.8 / period, wrap = 0.8 - step, lsb = 2.0 / 32768;
    long broken = 0;
    for (size_t f = from + 1; f < mix.size() / 2; ++f) {
        const double d = double(mix[2 * f + c]) - mix[2 * (f - 1) + c];
        broken += std::fabs(d - step) > lsb && std::fabs(d + wrap) > lsb;
    }
    return broken;
}

TEST(WavOutputStall, FiveSecondsOfAStalledDiskLoseNothingAndTheMixKeepsItsTime) {
    const std::string folder = freshFolder("test-WavOutputStall");
    const std::string wav = folder + "mix.wav";
    setenv("KITCHEN_AUDIO_OUTPUT", ("wav:" + wav).c_str(), 1);
    FMOD_SYSTEM* sys = nullptr;
    FMOD_System_Create(&sys);
    ::testing::internal::CaptureStderr();
    const Clock::time_point opened = Clock::now();
    ASSERT_EQ(FMOD_System_Init(sys, 32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    unsetenv("KITCHEN_AUDIO_OUTPUT");

    FMOD_SOUND* saw = nullptr;
    ASSERT_EQ(
        FMOD_System_CreateSound(sys, writeSaw(folder + "saw.wav", 480, 490).c_str(), FMOD_SOFTWARE, nullptr, &saw),
        FMOD_OK);
    FMOD_CHANNEL* channel = nullptr;
    FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, saw, 0, &channel);
    FMOD_Channel_SetMode(channel, FMOD_LOOP_NORMAL);
    FMOD_System_Update(sys);
    std::this_thread::sleep_for(milliseconds(500));

    // While the disk stalls, a sound of one second plays out in about a second.
    Stall stall(wav);
    std::this_thread::sleep_for(milliseconds(500));
    FMOD_SOUND* second = nullptr;
    ASSERT_EQ(FMOD_System_CreateSound(sys, writeSaw(folder + "second.wav", 200, 240).c_str(), FMOD_SOFTWARE, nullptr,
                                      &second),
              FMOD_OK);
    FMOD_CHANNEL* once = nullptr;
    FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, second, 0, &once);
    FMOD_Channel_SetVolume(once, 0.0f);
    FMOD_System_Update(sys);
    const Clock::time_point onceStarted = Clock::now();
    FMOD_BOOL playing = 1;
    while (playing && since(onceStarted) < 4.0) {
        std::this_thread::sleep_for(milliseconds(10));
        FMOD_Channel_IsPlaying(once, &playing);
    }
    const double onceTook = since(onceStarted);
    std::this_thread::sleep_for(milliseconds(3500));
    stall.release();
    std::this_thread::sleep_for(milliseconds(500));
    FMOD_System_Close(sys);
    const double open = since(opened);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_NEAR(onceTook, 1.0, 0.5) << "a sound of one second played out in " << onceTook
                                    << " s while the disk stalled";
    EXPECT_EQ(said, "") << "nothing is lost, so nothing is said";
    SF_INFO info;
    const std::vector<float> mix = readWav(wav, info);
    ASSERT_FALSE(mix.empty());
    // The file holds the whole time the system was open, but for what a busy machine's
    // scheduler may have held up the audio thread (the clock starts afresh after 200 ms).
    EXPECT_GT(double(info.frames) / kRate, open - 1.0)
        << "the file holds " << double(info.frames) / kRate << " s of a mix that ran " << open << " s";
    size_t first = 0;
    while (first < mix.size() / 2 && mix[2 * first] == 0.0f) ++first;
    // The start's fade-in of a millisecond steps otherwise.
    first += kRate / 500;
    ASSERT_LT(first, mix.size() / 2);
    EXPECT_EQ(brokenSteps(mix, first, 0, 480), 0) << "left side: a stretch of the mix is missing";
    EXPECT_EQ(brokenSteps(mix, first, 1, 490), 0) << "right side: a stretch of the mix is missing";
}

// A ring of half a second and a stall of two: what could not wait is said once, as much as
// is missing from the file, at the place where it is missing.
TEST(WavOutputStall, AStallLongerThanTheRingHoldsIsSaidWithWhereAndHowMuch) {
    const std::string folder = freshFolder("test-WavOutputStallLong");
    const std::string wav = folder + "mix.wav";
    engine::WavFileOutput output(wav, 0.5);
    // The ring's half second of stereo samples, rounded up to a power of two.
    const double room = 32768.0 / kRate;
    engine::Mixer mixer(kRate, 4, 4);
    ASSERT_EQ(output.open(), kRate);
    ::testing::internal::CaptureStderr();
    const Clock::time_point opened = Clock::now();
    ASSERT_TRUE(output.start(mixer));
    std::this_thread::sleep_for(milliseconds(500));
    double stallFrom, stallTo;
    {
        Stall stall(wav);
        stallFrom = since(opened);
        std::this_thread::sleep_for(milliseconds(2000));
        stallTo = since(opened);
    }
    std::this_thread::sleep_for(milliseconds(500));
    output.stop();
    const double open = since(opened);
    const std::string said = ::testing::internal::GetCapturedStderr();

    SF_INFO info;
    readWav(wav, info);
    const double inFile = double(info.frames) / kRate;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(said, m,
                                 std::regex("sound engine: the recording \"" + wav +
                                            "\" lost ([0-9.]+) s of the mix at ([0-9.]+) s: writing it fell "
                                            "behind\n")))
        << said;
    const double lost = std::stod(m[1]), at = std::stod(m[2]);
    // What the file holds and what was said lost make up the mix, but for what a busy machine
    // may have held the audio thread up.
    EXPECT_NEAR(inFile + lost, open, 0.3)
        << inFile << " s in the file and " << lost << " s said lost of " << open << " s of mix";
    // The gap begins where the file stopped when the disk stalled, plus the ring's worth; the
    // writer drains every 20 ms, so a little of the mix before the stall waited in the ring.
    EXPECT_NEAR(at, stallFrom + room, 0.1) << "the gap said to be at " << at << " s, the disk stalled at " << stallFrom
                                           << " s with a ring of " << room << " s";
    const double expected = stallTo - stallFrom - room;
    EXPECT_GT(lost, expected - 0.3) << lost << " s said lost in a stall of " << stallTo - stallFrom
                                    << " s with a ring of " << room << " s";
    EXPECT_LT(lost, expected + 0.1) << lost << " s said lost in a stall of " << stallTo - stallFrom
                                    << " s with a ring of " << room << " s";
}

// A stall still going when the recording stops: what it lost is said all the same, as the
// recording closes.
TEST(WavOutputStall, AStallThatLastsToTheStopIsSaidAtTheStop) {
    const std::string folder = freshFolder("test-WavOutputStallToTheEnd");
    const std::string wav = folder + "mix.wav";
    engine::WavFileOutput output(wav, 0.5);
    engine::Mixer mixer(kRate, 4, 4);
    ASSERT_EQ(output.open(), kRate);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(output.start(mixer));
    std::this_thread::sleep_for(milliseconds(300));
    Stall stall(wav);
    std::this_thread::sleep_for(milliseconds(1500));
    // The stop waits for the writer, which the disk holds until a moment later.
    std::thread disk([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stall.release();
    });
    output.stop();
    disk.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(said, std::regex("sound engine: the recording \"" + wav +
                                                  "\" lost ([0-9.]+) s of the mix at ([0-9.]+) s: writing it fell "
                                                  "behind\n")))
        << "said: \"" << said << "\"";
}

}  // namespace
