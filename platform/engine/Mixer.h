#pragma once
// The audio thread's side of the engine: the channels' voices, the low-pass units, the
// fades of stopped channels and the output limiter. Everything is allocated in the
// constructor; render() never locks, allocates, logs or waits. The main thread talks to it
// only through send() (a single-producer ring) and reads back positions and ends through
// atomics.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Limiter.h"
#include "Lowpass.h"
#include "MixCommand.h"
#include "SpscRing.h"

namespace engine {

class Mixer {
public:
    static constexpr int kUnitsPerChannel = 4;
    static constexpr int kChunkFrames = 64;
    static constexpr int kCommandRoom = 8192;

    Mixer(int mixRate, int channels, int units);

    int mixRate() const { return mixRate_; }

    // Main thread. False when the ring is full.
    bool send(const MixCommand& command) { return commands_.push(command); }
    // Main thread: commands sent and not yet taken in.
    size_t queued() const { return commands_.capacity() - commands_.writable(); }
    // The last position published for a slot: (seq << 32) | PCM sample.
    uint64_t published(int slot) const { return published_[slot].load(std::memory_order_acquire); }
    // The generation of the slot's last voice that ended by itself (a sound played once).
    uint16_t endedGen(int slot) const { return ended_[slot].load(std::memory_order_acquire); }

    // Audio thread (or the offline caller): takes in the commands sent so far, then mixes
    // frames stereo frames, interleaved, into out.
    void render(float* out, unsigned frames);
    // Audio thread, or the offline caller when the ring is full.
    void applyCommands();

private:
    struct Voice {
        bool active = false;
        bool held = false;    // started, waiting for its Go
        bool fresh = true;    // nothing rendered yet: the first render fades in
        bool loop = false;
        bool paused = false;
        uint16_t gen = 0;
        uint32_t seq = 0;
        const SoundData* sound = nullptr;
        double pos = 0.0;
        double step = 1.0;
        float volume = 1.0f, pan = 0.5f;
        float gain[2] = {0, 0}, target[2] = {0, 0}, gainStep[2] = {0, 0};
        int rampLeft = 0;
        int units[kUnitsPerChannel] = {};
        int unitCount = 0;
    };
    // A stopped or jumped-from voice fading out with copies of its filters.
    struct Tail {
        Voice voice;
        Lowpass filters[kUnitsPerChannel];
    };

    void apply(const MixCommand& c);
    Voice* voiceOf(const MixCommand& c);
    void startFade(const Voice& voice);
    void retarget(Voice& voice);
    // Gains move to their targets over the frames; fadeIn starts them from silence.
    static void rampTo(Voice& voice, int frames);
    static void fadeIn(Voice& voice, int frames);
    void detachUnit(int unit);
    bool silent(const Voice& voice) const;
    // Mixes n frames of one voice into the chunk; false once a sound played once ended.
    bool mixVoice(Voice& voice, Lowpass* const* filters, int n);
    int resample(Voice& voice, float* left, float* right, int n);
    void publish(int slot, const Voice& voice);

    const int mixRate_;
    const int rampFrames_;  // every fade and parameter ramp (about 5 ms)
    const int startFrames_;  // a start from silence fades in over these
    const int channelCount_;
    const int unitCount_;
    SpscRing<MixCommand> commands_;
    std::unique_ptr<Voice[]> voices_;
    std::unique_ptr<Tail[]> tails_;
    std::unique_ptr<Lowpass[]> units_;
    std::unique_ptr<std::atomic<uint64_t>[]> published_;
    std::unique_ptr<std::atomic<uint16_t>[]> ended_;
    Limiter limiter_;
    float mix_[2][kChunkFrames];
};

}  // namespace engine
