#pragma once
// The main thread's side of one sound system: the handles of its sounds, channels and
// low-pass units, the decoded-sound cache, the output and the mixer it feeds. Every
// operation runs on the main thread; changes reach the mixer as commands, and what the
// mixer reports back (positions, ends) is read from its atomics.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "Mixer.h"
#include "SoundCache.h"
#include "fmod.h"

namespace engine {

class EngineSystem {
public:
    static constexpr int kMaxChannels = 4095;
    static constexpr int kUnits = 256;

    // Handles are 32-bit words: kind (4 bits), slot index (12 bits), generation (16 bits).
    enum Kind : uint32_t { SoundKind = 1, ChannelKind = 2, UnitKind = 3 };
    static uint32_t handle(Kind kind, int index, uint16_t gen) { return kind << 28 | uint32_t(index) << 16 | gen; }

    // Where the mix goes, chosen by the caller (the C layer reads it from the environment).
    struct OutputConfig {
        enum Kind { Device, Silent, WavFile };
        Kind kind = Device;
        std::string path;  // WavFile
    };

    EngineSystem() = default;
    // Stops the audio thread first, then frees the mixer and the sounds.
    ~EngineSystem();
    EngineSystem(const EngineSystem&) = delete;
    EngineSystem& operator=(const EngineSystem&) = delete;

    // Opens the configured output, falling back to the silent one (said on standard error).
    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, const OutputConfig& config);
    // Mixes into the given output, with no fallback.
    FMOD_RESULT init(int maxChannels, std::unique_ptr<AudioOutput> output);
    FMOD_RESULT initOffline(int maxChannels, int mixRate);
    FMOD_RESULT renderOffline(float* out, unsigned frames);
    FMOD_RESULT update();
    // The moment (steady nanoseconds, 0 for now) that later starts, stops, jumps and unit
    // removals stand for.
    FMOD_RESULT setMoment(int64_t moment);

    FMOD_RESULT createSound(const char* name, FMOD_MODE mode, uint32_t& sound);
    // How long a create waits for its file's decoding before it makes the sound pending.
    void setDecodeWait(std::chrono::milliseconds wait) { decodeWait_ = wait; }
    FMOD_RESULT prefetchSound(const char* name);
    FMOD_RESULT soundLength(uint32_t sound, unsigned* length, FMOD_TIMEUNIT unit);
    FMOD_RESULT releaseSound(uint32_t sound);

    FMOD_RESULT playSound(FMOD_CHANNELINDEX index, uint32_t sound, bool paused, uint32_t& channel);
    FMOD_RESULT setVolume(uint32_t channel, float volume);
    FMOD_RESULT setPan(uint32_t channel, float pan);
    FMOD_RESULT setFrequency(uint32_t channel, float hz);
    FMOD_RESULT getFrequency(uint32_t channel, float* hz);
    FMOD_RESULT setMode(uint32_t channel, FMOD_MODE mode);
    FMOD_RESULT setPaused(uint32_t channel, bool paused);
    FMOD_RESULT stop(uint32_t channel);
    FMOD_RESULT isPlaying(uint32_t channel, FMOD_BOOL* playing);
    FMOD_RESULT getPosition(uint32_t channel, unsigned* position, FMOD_TIMEUNIT unit);
    FMOD_RESULT setPosition(uint32_t channel, unsigned position, FMOD_TIMEUNIT unit);
    FMOD_RESULT addUnit(uint32_t channel, uint32_t unit);

    FMOD_RESULT createUnit(FMOD_DSP_TYPE type, uint32_t& unit);
    FMOD_RESULT setUnitParameter(uint32_t unit, int index, float value);
    FMOD_RESULT removeUnit(uint32_t unit);
    FMOD_RESULT getBypass(uint32_t unit, FMOD_BOOL* bypass);
    FMOD_RESULT setBypass(uint32_t unit, bool bypass);

private:
    struct SoundSlot {
        uint16_t gen = 0;
        bool live = false;
        bool loop = false;
        std::shared_ptr<const SoundData> data;  // none while its file is decoded, or when that failed
        std::string key;                        // the file, while its decoding is awaited
        unsigned length = 0;                    // its header's, until the samples are here
        FMOD_RESULT failure = FMOD_OK;
    };
    struct ChannelSlot {
        uint16_t gen = 0;
        bool active = false;
        bool held = false;  // started, sounds from the next update
        // Its sound was released while the ring was full: the stop goes out with an update.
        bool stopPending = false;
        int sound = -1;
        std::shared_ptr<const SoundData> data;  // kept while the channel lives, whatever its sound does
        uint64_t started = 0, freed = 0;
        float volume = 1.0f, pan = 0.5f, frequency = 44100.0f;
        bool loop = false, paused = false;
        bool gainsPending = false;  // volume and pan not sent yet (the ring was filling up)
        uint32_t seq = 0;           // counts starts and jumps; the mixer echoes it with positions
        uint32_t setPosition = 0;   // position of the last start or jump
    };
    struct UnitSlot {
        uint16_t gen = 0;
        bool used = false;
        uint64_t created = 0;
        int channel = -1;
        uint16_t channelGen = 0;
        float cutoff = Lowpass::kDefaultCutoff, resonance = Lowpass::kDefaultResonance;
        bool bypass = false;
        bool cutoffPending = false;
    };

    FMOD_RESULT start(std::unique_ptr<AudioOutput> output, int maxChannels);
    bool send(const MixCommand& command);
    bool roomForChanges();
    void sendGains(int slot);
    void sendCutoff(int unit);
    MixCommand commandFor(MixCommand::Type type, int slot) const;
    SoundSlot* soundOf(uint32_t handle);
    ChannelSlot* channelOf(uint32_t handle);
    UnitSlot* unitOf(uint32_t handle);
    // The sound's samples are here; takes them from the cache once it has decoded them.
    bool ready(SoundSlot& sound);
    bool refreshEnded(int slot);
    bool onLiveChannel(const UnitSlot& unit);
    bool halt(int slot);
    static uint16_t nextGen(uint16_t gen) { return gen == 0xFFFF ? 1 : uint16_t(gen + 1); }
    static int indexOf(uint32_t handle) { return int(handle >> 16 & 0xFFF); }
    static uint16_t genOf(uint32_t handle) { return uint16_t(handle & 0xFFFF); }

    bool offline_ = false;
    // A loop's file decodes in tens of ms; one that takes longer than this joins its pot
    // when it is ready, rather than hold the frame loop.
    std::chrono::milliseconds decodeWait_{250};
    int64_t moment_ = 0;
    uint64_t clock_ = 0;  // orders starts, stops and unit creations
    // Told at close when KITCHEN_SOUND_COUNT is set: long runs check that no sound is
    // released twice and none is forgotten.
    int soundsCreated_ = 0, soundsReleased_ = 0, staleReleases_ = 0;
    SoundCache cache_;
    std::vector<SoundSlot> sounds_;
    std::vector<ChannelSlot> channels_;
    std::vector<UnitSlot> units_;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<AudioOutput> output_;
};

}  // namespace engine
