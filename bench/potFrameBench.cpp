// One pot's per-frame work: update (the beat step when the index changes, then every loop's
// sound update and gain) and draw with two held loops, three loops playing through the real
// engine (silent output). No renderer is installed, so the figures are the pot's and the
// player's own: the time of a frame, and the heap allocations a frame makes on the main
// thread (the per-frame path should make none).
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "ofAppRunner.h"
#include "ofSoundPlayer.h"
#include "ofxCookableNode.h"
#include "ofxPot.h"

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

std::string writeLoop(const std::string& path, double hz) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> samples(48000 * 4);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.2f * std::sin(2.0 * M_PI * hz * double(i) / 48000.0);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "pot_frame: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return path;
}

}  // namespace

// Counts the main thread's allocations; the replaced pair lives on malloc and free, which
// GCC takes for a mismatch once the standard library's calls are inlined into it.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main() {
    setenv("KITCHEN_AUDIO_OUTPUT", "null", 0);
    ofSetWindowSizeForTesting(1024, 768);
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("pot-frame-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);

    ofxPot pot(0x323232, 256, ofVec3f(512, 256, 0), 120);
    const MirelHelpers::MIREL_LOOPTYPE types[] = {MirelHelpers::LOOP_DRUMS, MirelHelpers::LOOP_BASS,
                                                  MirelHelpers::LOOP_LEAD};
    for (int i = 0; i < 3; ++i) {
        ofxCookableNode loop(ofColor(255, 0, 0), 60, -1,
                             writeLoop((work / ("loop" + std::to_string(i) + ".wav")).string(), 220.0 * (i + 1)), true,
                             types[i], -1);
        loop.beats = 32;
        loop.setOrigin(ofVec3f(420.0f + 90.0f * i, 300, 0), true);
        loop.setOriginInit(loop.getOrigin(), true);
        loop.setLowpass(0.5f);
        pot.addCookElement(loop);
    }
    pot.mouseTouchDown(420, 300, true, 0, 0);
    pot.mouseTouchDown(510, 300, true, 0, 0);

    const int frames = 20000;
    auto frame = [&](int i) {
        pot.update((i / 30) % 16);  // 60 frames a second, a beat every 30
        pot.draw();
    };
    for (int i = 0; i < 300; ++i) frame(i);  // warm-up: every loop started, buffers grown
    int playing = 0;
    for (const auto* loops : {&pot.getDrums(), &pot.getBass(), &pot.getLead()})
        for (ofxCookableNode loop : *loops) playing += loop.getIsPlaying();  // a copy shares the player
    if (playing != 3 || pot.getGrabbed().size() != 2) {
        std::fprintf(stderr, "pot_frame: %d loops play and %zu are held, not 3 and 2\n", playing,
                     pot.getGrabbed().size());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    for (int i = 300; i < 300 + frames; ++i) {
        counting = true;
        frame(i);
        counting = false;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("bench pot_frame %.3f us\n", seconds / frames * 1e6);
    std::printf("bench pot_frame_allocations %.3f count\n", double(allocations) / frames);
    pot.exit();
    ofSoundShutdown();
    std::filesystem::remove_all(work);
    return 0;
}
