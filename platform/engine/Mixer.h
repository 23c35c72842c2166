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
    // Changes that stand for a moment wait for it at most this many.
    static constexpr int kTimedRoom = 256;
    // A change standing for a moment sounds this long after it: a beat step run by an
    // ordinary late frame (up to a frame and a half, 25 ms) and handed over by the next
    // block is in time, to the sample. A later one lands as far into its sound as it is late.
    static constexpr int64_t kMomentLatencyNs = 40000000;
    // A block whose moment lies this much beyond the last block's end follows a skip.
    static constexpr int64_t kSkipNs = 50000000;
    // The beat lock. A playing voice's place follows the timeline of its last start or jump,
    // not the device's frame count: an error beyond kLockDeadNs is taken in by playing up to
    // kMaxTrim faster or slower (3.5 cents at most), one beyond kLockJumpNs by a faded jump.
    static constexpr int64_t kLockDeadNs = 100000;
    static constexpr int64_t kLockJumpNs = 1000000;
    static constexpr double kMaxTrim = 0.002;
    // The trim's share of the error taken in each second.
    static constexpr double kTrimPerSecond = 2.0;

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
    // frames stereo frames, interleaved, into out. blockTime: when the block's first frame
    // sounds, in nanoseconds of the steady clock; an output hands the moments of its blocks
    // on a steady line (they map the commands' moments to samples, and place every playing
    // sound on the timeline of its last start or jump). A moment well past the last block's
    // end is a skip: the frame count moves on by it.
    void render(float* out, unsigned frames, int64_t blockTime);
    // Audio thread, or the offline caller when the ring is full.
    void applyCommands();
    // Frames rendered since the start.
    uint64_t rendered() const { return rendered_; }

private:
    struct Voice {
        bool active = false;
        bool held = false;  // started, waiting for its Go
        bool fresh = true;  // nothing rendered yet: the first render fades in
        bool loop = false;
        bool paused = false;
        uint16_t gen = 0;
        uint64_t startAt = 0;  // the frame it sounds from
        bool timed = false;    // its start stands for a moment: begun later, it enters as far in
        uint32_t seq = 0;
        const SoundData* sound = nullptr;
        double pos = 0.0;
        double step = 1.0;   // frames of the sound a frame of the mix, as set
        double trim = 0.0;   // the beat lock's change of that rate
        // The timeline: the sound is at anchorPos when the mix's moment is anchorTime
        // (steady ns of the block line); none until the voice first sounds.
        bool anchored = false;
        int64_t anchorTime = 0;
        double anchorPos = 0.0;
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

    // A change waiting for its frame.
    struct Timed {
        uint64_t due;
        uint32_t order;
        MixCommand command;
    };

    // late: frames since the change was due (a jump then lands as far into the sound).
    void apply(const MixCommand& c, uint64_t late);
    void take(const MixCommand& c);
    uint64_t frameOf(int64_t moment) const;
    void applyDue();
    uint64_t nextDue() const;
    void skipTo(int64_t blockTime);
    int64_t momentOf(uint64_t frame) const;
    void anchor(Voice& voice, int64_t moment, double pos);
    void lock(Voice& voice);
    static void advance(Voice& voice, uint64_t frames);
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
    const int rampFrames_;   // every fade and parameter ramp (about 5 ms)
    const int startFrames_;  // a start from silence fades in over these
    const int channelCount_;
    const int unitCount_;
    SpscRing<MixCommand> commands_;
    Timed timed_[kTimedRoom];
    int timedCount_ = 0;
    uint32_t timedOrder_ = 0;
    uint64_t rendered_ = 0;
    // The clock's place at the last block: frame refFrame_ sounds at refTime_.
    uint64_t refFrame_ = 0;
    int64_t refTime_ = 0;
    std::unique_ptr<Voice[]> voices_;
    std::unique_ptr<Tail[]> tails_;
    std::unique_ptr<Lowpass[]> units_;
    std::unique_ptr<std::atomic<uint64_t>[]> published_;
    std::unique_ptr<std::atomic<uint16_t>[]> ended_;
    Limiter limiter_;
    float mix_[2][kChunkFrames];
};

}  // namespace engine
