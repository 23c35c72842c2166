#include "PortAudioDevice.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace engine {

namespace {

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

// Probing devices on a machine without sound hardware makes ALSA and JACK print dozens
// of lines; the engine reports the outcome in one line of its own instead.
void silenceProbing() {
    snd_lib_error_set_handler(ignoreAlsa);
    // JACK is only there when PortAudio was built with it, so it is looked up, not linked.
    using Setter = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, name))) set(ignoreJack);
    // Nor should the probe start a JACK server.
    setenv("JACK_NO_START_SERVER", "1", 0);
}

}  // namespace

// The callbacks come when the sound server wants data: a burst at the start to fill the
// device, then in lumps of several blocks. When the device says a block will be heard moves
// evenly, so the sink is given that, less the stream's usual latency, which keeps the
// moments as early as the callbacks' own.
int PortAudioDevice::renderBlock(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                                 PaStreamCallbackFlags flags, void* self) {
    PortAudioDevice& device = *static_cast<PortAudioDevice*>(self);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    double ahead = time->outputBufferDacTime - time->currentTime - device.latency_;
    // A host that gives no times (or nonsense) leaves the callback's own moment.
    if (time->outputBufferDacTime <= 0 || time->currentTime <= 0 || std::fabs(ahead) > 1.0) ahead = 0;
    device.sink_->deviceBlock(static_cast<float*>(output), unsigned(frames), now, now + std::llround(ahead * 1e9),
                              (flags & (paOutputUnderflow | paPrimingOutput)) == paOutputUnderflow);
    return paContinue;
}

PortAudioDevice::~PortAudioDevice() {
    close();
    terminate();
}

int PortAudioDevice::open(int rate, DeviceSink& sink) {
    close();
    if (!initialized_) {
        silenceProbing();
        if (Pa_Initialize() != paNoError) return 0;
        initialized_ = true;
    }
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 2 || info->defaultSampleRate < 8000) {
        terminate();
        return 0;
    }
    if (rate <= 0) rate = int(info->defaultSampleRate + 0.5);
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    out.suggestedLatency = kLatencySeconds;
    sink_ = &sink;
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &out, rate, kBlockFrames, paNoFlag, renderBlock, this) != paNoError) {
        // The next attempt probes afresh: the device may have changed (a restarted server).
        terminate();
        return 0;
    }
    latency_ = Pa_GetStreamInfo(stream)->outputLatency;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        terminate();
        return 0;
    }
    stream_ = stream;
    return rate;
}

bool PortAudioDevice::active() { return stream_ && Pa_IsStreamActive(static_cast<PaStream*>(stream_)) == 1; }

void PortAudioDevice::close() {
    if (!stream_) return;
    // Aborted, not drained: a stream that is closed has failed, or the program is leaving.
    Pa_AbortStream(static_cast<PaStream*>(stream_));
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
}

void PortAudioDevice::terminate() {
    if (initialized_) Pa_Terminate();
    initialized_ = false;
}

}  // namespace engine
