#include "PortAudioOutput.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "Mixer.h"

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
// evenly, so the loop is fed that, less the stream's usual latency, which keeps the moments
// as early as the callbacks' own.
int PortAudioOutput::renderBlock(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                                 PaStreamCallbackFlags, void* self) {
    PortAudioOutput& out = *static_cast<PortAudioOutput*>(self);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    double ahead = time->outputBufferDacTime - time->currentTime - out.latency_;
    // A host that gives no times (or nonsense) leaves the callback's own moment.
    if (time->outputBufferDacTime <= 0 || time->currentTime <= 0 || std::fabs(ahead) > 1.0) ahead = 0;
    out.mixer_->render(static_cast<float*>(output), unsigned(frames),
                       out.clock_->next(now + std::llround(ahead * 1e9)));
    return paContinue;
}

PortAudioOutput::~PortAudioOutput() { close(); }

int PortAudioOutput::open() {
    silenceProbing();
    if (Pa_Initialize() != paNoError) return 0;
    initialized_ = true;
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 2 || info->defaultSampleRate < 8000) {
        close();
        return 0;
    }
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    // The low figure (about 9 ms through a sound server) runs dry whenever the machine is
    // busy, and every dry spell is a hole the player hears; the high one holds.
    out.suggestedLatency = info->defaultHighOutputLatency;
    const int rate = int(info->defaultSampleRate + 0.5);
    // The stream calls back only once started, by which time mixer_ is set.
    PaStream* stream = nullptr;
    clock_ = std::make_unique<BlockClock>(1e9 * double(kBlockFrames) / rate);
    if (Pa_OpenStream(&stream, nullptr, &out, rate, kBlockFrames, paNoFlag, renderBlock, this) != paNoError) {
        close();
        return 0;
    }
    stream_ = stream;
    latency_ = Pa_GetStreamInfo(stream)->outputLatency;
    return rate;
}

bool PortAudioOutput::start(Mixer& mixer) {
    if (!stream_) return false;
    mixer_ = &mixer;
    if (Pa_StartStream(static_cast<PaStream*>(stream_)) != paNoError) return false;
    running_ = true;
    return true;
}

void PortAudioOutput::stop() {
    if (running_) Pa_StopStream(static_cast<PaStream*>(stream_));
    running_ = false;
    close();
}

void PortAudioOutput::close() {
    if (stream_) Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
    if (initialized_) Pa_Terminate();
    initialized_ = false;
}

}  // namespace engine
