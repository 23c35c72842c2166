/*
 * Records the mix into a 16-bit stereo WAV file at the clock's rate. The clock output renders into
 * the ring, and a writer thread moves it into the file every 20 ms. Once that thread has joined,
 * stop() drains what is left. Failed writes and dropped blocks are each said once per stretch on
 * standard error.
 */
#include "WavFileOutput.h"

#include <sndfile.h>

#include <chrono>
#include <cstdio>

namespace engine {

namespace {
double secondsOf(uint64_t frames) { return double(frames) / ClockOutput::kRate; }
}  // namespace

// Two 16-bit samples a frame, so the ring holds room seconds of stereo; SpscRing then rounds its
// size up to a power of two.
WavFileOutput::WavFileOutput(std::string path, double room)
    : path_(std::move(path)), ring_(size_t(room * ClockOutput::kRate) * 2), clock_(&ring_) {}

WavFileOutput::~WavFileOutput() { stop(); }

int WavFileOutput::open() {
    SF_INFO info{};
    info.samplerate = ClockOutput::kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path_.c_str(), SFM_WRITE, &info);
    if (!file) return 0;
    // A valid file at every moment, even if the program is killed before it closes it.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    file_ = file;
    return ClockOutput::kRate;
}

bool WavFileOutput::start(Mixer& mixer) {
    if (!file_) return false;
    writing_ = true;
    writer_ = std::thread([this] { drain(); });
    return clock_.start(mixer);
}

void WavFileOutput::stop() {
    // The clock stops first so nothing more enters the ring; after the join, this thread is the
    // ring's only reader and empties it.
    clock_.stop();
    writing_ = false;
    if (writer_.joinable()) writer_.join();
    if (file_) {
        writeAvailable();
        sayLosses(true);
        sf_close(static_cast<SNDFILE*>(file_));
        file_ = nullptr;
    }
}

void WavFileOutput::drain() {
    while (writing_.load(std::memory_order_relaxed)) {
        writeAvailable();
        sayLosses(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WavFileOutput::writeAvailable() {
    SNDFILE* file = static_cast<SNDFILE*>(file_);
    int16_t chunk[8192];
    size_t got;
    // Counts here are samples, not frames: a full chunk of 8192 samples is 4096 stereo frames.
    while ((got = ring_.pop(chunk, sizeof chunk / sizeof chunk[0])) > 0) {
        const sf_count_t put = sf_write_short(file, chunk, sf_count_t(got));
        if (put == sf_count_t(got)) {
            failing_ = false;
        } else if (!failing_) {
            failing_ = true;
            std::fprintf(
                stderr,
                "sound engine: the recording \"%s\" could not be written at %.2f s: %s; the mix is lost until it can\n",
                path_.c_str(), secondsOf(written_), sf_strerror(file));
        }
        // A short or failed write advances the file only by what was put, halved into frames.
        written_ += uint64_t(put > 0 ? put : 0) / 2;
    }
}

void WavFileOutput::sayLosses(bool atEnd) {
    const uint64_t dropped = clock_.droppedBlocks();
    if (dropped == droppedSaid_) return;
    // Still dropping: said once the ring has room again, as one stretch.
    const bool growing = dropped != droppedSeen_;
    droppedSeen_ = dropped;
    // Example: dropped reads 3 with 0 seen, so seen becomes 3 and nothing is said; the next poll
    // still reads 3, and one line reports all 3 blocks.
    if (growing && !atEnd) return;
    const uint64_t at = clock_.takeGap();
    std::fprintf(stderr,
                 "sound engine: the recording \"%s\" lost %.2f s of the mix at %.2f s: writing it fell behind\n",
                 path_.c_str(), secondsOf((dropped - droppedSaid_) * ClockOutput::kBlockFrames),
                 secondsOf(at == ClockOutput::kNoGap ? written_ : at));
    droppedSaid_ = dropped;
}

}  // namespace engine
