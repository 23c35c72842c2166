#include "WavFileOutput.h"

#include <sndfile.h>

#include <chrono>

namespace engine {

namespace {
// Two seconds of room: the writer may be slow for a moment without losing any audio.
constexpr size_t kRingSamples = 2 * 2 * ClockOutput::kRate;
}  // namespace

WavFileOutput::WavFileOutput(std::string path) : path_(std::move(path)), ring_(kRingSamples), clock_(&ring_) {}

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
    clock_.stop();
    writing_ = false;
    if (writer_.joinable()) writer_.join();
    if (file_) {
        writeAvailable();
        sf_close(static_cast<SNDFILE*>(file_));
        file_ = nullptr;
    }
}

void WavFileOutput::drain() {
    while (writing_.load(std::memory_order_relaxed)) {
        writeAvailable();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WavFileOutput::writeAvailable() {
    int16_t chunk[8192];
    size_t got;
    while ((got = ring_.pop(chunk, sizeof chunk / sizeof chunk[0])) > 0)
        sf_write_short(static_cast<SNDFILE*>(file_), chunk, sf_count_t(got));
}

}  // namespace engine
