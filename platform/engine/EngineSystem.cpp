/*
 * Keeps the caller's view of sounds, channels and low-pass units in slot tables and turns each
 * change into a MixCommand sent through the mixer's command ring; an output's audio thread takes
 * the commands in, or, offline, renderOffline and a full ring on the caller's thread do. A handle
 * carries its kind in its top four bits, a slot index and a generation; each reuse of a slot bumps
 * its generation, so older handles stop matching. Changes the ring cannot take either fail with
 * FMOD_ERR_OUTPUT or, for gains, cutoffs, stops after a release and a started channel's Go, stay
 * pending until update sends them.
 */
#include "EngineSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ClockOutput.h"
#include "DeviceOutput.h"
#include "PortAudioDevice.h"
#include "WavFileOutput.h"

namespace engine {

namespace {

// The bounds that setUnitParameter clamps cutoff and resonance to; the top cutoff is lowered
// further to 0.45 of the mix rate.
constexpr float kLowestCutoff = 10.0f;
constexpr float kHighestCutoff = 22000.0f;
constexpr float kLowestResonance = 1.0f;
constexpr float kHighestResonance = 10.0f;
// Offline nothing runs while a create waits, and the caller wants the sound whole.
constexpr std::chrono::milliseconds kOfflineDecodeWait = std::chrono::hours(24);

}  // namespace

EngineSystem::~EngineSystem() {
    // With KITCHEN_SOUND_COUNT set to anything, prints the tally of creates and releases;
    // staleReleases_ counts releases of sound handles that no longer matched a live slot, such as
    // a second release of one sound.
    if (std::getenv("KITCHEN_SOUND_COUNT")) {
        int open = 0;
        for (const SoundSlot& s : sounds_) open += s.live;
        std::fprintf(stderr, "sound engine: %d sounds created, %d released, %d open at close, %d released again\n",
                     soundsCreated_, soundsReleased_, open, staleReleases_);
    }
    // The audio thread reads the mixer and the cached samples: it ends before they go.
    if (output_) output_->stop();
    // The output is destroyed before the mixer it was handed by reference.
    output_.reset();
    mixer_.reset();
}

// Picks the output by config.kind. A file or device that cannot start falls back to the silent
// output, so init fails only on bad arguments, a second init, or a silent output that cannot
// start. Only FMOD_INIT_NORMAL is accepted.
FMOD_RESULT EngineSystem::init(int maxChannels, FMOD_INITFLAGS flags, const OutputConfig& config) {
    if (mixer_) return FMOD_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > kMaxChannels || flags != FMOD_INIT_NORMAL) return FMOD_ERR_INVALID_PARAM;
    if (config.kind == OutputConfig::Silent) return start(std::make_unique<ClockOutput>(), maxChannels);
    if (config.kind == OutputConfig::WavFile) {
        if (start(std::make_unique<WavFileOutput>(config.path), maxChannels) == FMOD_OK) return FMOD_OK;
        std::fprintf(stderr, "sound engine: cannot write \"%s\"; the mix goes to the silent output\n",
                     config.path.c_str());
        return start(std::make_unique<ClockOutput>(), maxChannels);
    }
    // Any other kind plays through PortAudio under DeviceOutput, whose open waits at most its
    // kOpenWait and may answer with the silent output's rate; a rate of 0 makes start fail and
    // leads to the fallback.
    if (start(std::make_unique<DeviceOutput>(std::make_unique<PortAudioDevice>()), maxChannels) == FMOD_OK)
        return FMOD_OK;
    std::fprintf(stderr, "sound engine: no audio device could be opened; the mix goes to the silent output\n");
    return start(std::make_unique<ClockOutput>(), maxChannels);
}

// Takes the caller's own output; unlike the other init, it has no fallback when that output cannot
// open or start.
FMOD_RESULT EngineSystem::init(int maxChannels, std::unique_ptr<AudioOutput> output) {
    if (mixer_) return FMOD_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > kMaxChannels || !output) return FMOD_ERR_INVALID_PARAM;
    return start(std::move(output), maxChannels);
}

// The output's open decides the mix rate, so the mixer is made only after it. Members are set only
// once start succeeds: a failed output leaves mixer_ null, which lets init try the silent output
// next without FMOD_ERR_INITIALIZED.
FMOD_RESULT EngineSystem::start(std::unique_ptr<AudioOutput> output, int maxChannels) {
    int rate = output->open();
    if (rate <= 0) return FMOD_ERR_OUTPUT;
    auto mixer = std::make_unique<Mixer>(rate, maxChannels, kUnits);
    if (!output->start(*mixer)) {
        // The output is stopped even though its start failed, before the local mixer it was handed
        // is destroyed on return.
        output->stop();
        return FMOD_ERR_OUTPUT;
    }
    mixer_ = std::move(mixer);
    output_ = std::move(output);
    channels_.assign(size_t(maxChannels), ChannelSlot());
    units_.assign(kUnits, UnitSlot());
    return FMOD_OK;
}

// No output and so no audio thread: the mixer advances only through renderOffline. The rate is
// taken as given, from 8000 to 384000 Hz.
FMOD_RESULT EngineSystem::initOffline(int maxChannels, int mixRate) {
    if (mixer_) return FMOD_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > kMaxChannels || mixRate < 8000 || mixRate > 384000)
        return FMOD_ERR_INVALID_PARAM;
    offline_ = true;
    mixer_ = std::make_unique<Mixer>(mixRate, maxChannels, kUnits);
    channels_.assign(size_t(maxChannels), ChannelSlot());
    units_.assign(kUnits, UnitSlot());
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::renderOffline(float* out, unsigned frames) {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    // A null buffer is accepted only with zero frames.
    if (!offline_ || (!out && frames)) return FMOD_ERR_INVALID_PARAM;
    // Offline time: frame n sounds at n / rate seconds.
    mixer_->render(out, frames, int64_t(std::llround(double(mixer_->rendered()) * 1e9 / mixer_->mixRate())));
    return FMOD_OK;
}

// A stalled output fills the ring; no call waits for it to drain. Changes that a later
// one replaces (volume, pan, cutoff) stop taking room at half, so what cannot be redone
// (starts, stops, jumps) still finds its place; a full ring is FMOD_ERR_OUTPUT at once.
bool EngineSystem::send(const MixCommand& command) {
    // Online a full ring fails at once: the caller gets FMOD_ERR_OUTPUT or a pending mark, never a
    // wait.
    if (mixer_->send(command)) return true;
    if (!offline_) return false;
    // No audio thread: the caller's thread takes the commands in itself.
    mixer_->applyCommands();
    return mixer_->send(command);
}

bool EngineSystem::roomForChanges() {
    // Coalescable changes use only the lower half of the room: were kCommandRoom 256, gains and
    // cutoffs would wait from 128 queued commands on, leaving the rest for starts, stops and
    // jumps.
    if (mixer_->queued() < Mixer::kCommandRoom / 2) return true;
    if (!offline_) return false;
    mixer_->applyCommands();
    return true;
}

// Held back while the ring fills up, sent by a later call or update once it has room.
void EngineSystem::sendGains(int slot) {
    ChannelSlot& ch = channels_[size_t(slot)];
    // Marked pending first and cleared only when the send succeeds, so update resends the latest
    // volume and pan; callers still get FMOD_OK when the ring is full.
    ch.gainsPending = true;
    if (!roomForChanges()) return;
    MixCommand c = commandFor(MixCommand::Gains, slot);
    c.volume = ch.volume;
    c.pan = ch.pan;
    ch.gainsPending = !send(c);
}

// As sendGains, for a unit's cutoff: only the latest value is kept, so several changes made while
// the ring is full become one command.
void EngineSystem::sendCutoff(int unit) {
    UnitSlot& u = units_[size_t(unit)];
    u.cutoffPending = true;
    if (!roomForChanges()) return;
    MixCommand c;
    c.type = MixCommand::UnitCutoff;
    c.unit = uint16_t(unit);
    c.cutoff = u.cutoff;
    u.cutoffPending = !send(c);
}

// Each per-channel command carries the slot's current generation beside its index, the same
// generation that endedGen reports back.
MixCommand EngineSystem::commandFor(MixCommand::Type type, int slot) const {
    MixCommand c;
    c.type = type;
    c.slot = uint16_t(slot);
    c.gen = channels_[size_t(slot)].gen;
    return c;
}

// The moment is stamped as at on later starts, stops, position jumps and unit detaches; other
// commands do not set one. Negative moments are refused.
FMOD_RESULT EngineSystem::setMoment(int64_t moment) {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    if (moment < 0) return FMOD_ERR_INVALID_PARAM;
    moment_ = moment;
    return FMOD_OK;
}

// Retries in order the output's report, pending cutoffs, sounds still decoding, then per live
// channel a pending stop, pending gains and the Go of a held start. A stop that cannot be sent
// skips that channel's other work. Only failed stops and Go commands make the result
// FMOD_ERR_OUTPUT; gains and cutoffs just wait.
FMOD_RESULT EngineSystem::update() {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    if (output_) output_->update();
    for (size_t i = 0; i < units_.size(); ++i)
        if (units_[i].cutoffPending) sendCutoff(int(i));
    for (SoundSlot& sound : sounds_)
        if (sound.live && !sound.key.empty()) ready(sound);
    FMOD_RESULT result = FMOD_OK;
    for (size_t i = 0; i < channels_.size(); ++i) {
        ChannelSlot& ch = channels_[i];
        // Channels the mixer has finished are freed here and skipped.
        if (!refreshEnded(int(i))) continue;
        if (ch.stopPending) {
            if (!halt(int(i))) result = FMOD_ERR_OUTPUT;
            continue;
        }
        if (ch.gainsPending) sendGains(int(i));
        if (!ch.held) continue;
        // Go is sent only here and held is set only by playSound, so a channel's Go always follows
        // its Start, from a later update.
        if (send(commandFor(MixCommand::Go, int(i))))
            ch.held = false;
        else
            result = FMOD_ERR_OUTPUT;
    }
    return result;
}

// --- Sounds --------------------------------------------------------------------------

FMOD_RESULT EngineSystem::createSound(const char* name, FMOD_MODE mode, uint32_t& sound) {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    // Only these flags are known; LOOP_OFF with LOOP_NORMAL is refused, and neither means no loop.
    const FMOD_MODE known = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_SOFTWARE | FMOD_CREATESTREAM;
    if (!name || !*name || (mode & ~known) || ((mode & FMOD_LOOP_OFF) && (mode & FMOD_LOOP_NORMAL)))
        return FMOD_ERR_INVALID_PARAM;
    std::shared_ptr<const SoundData> data;
    std::string key;
    // Online the wait is decodeWait_. FMOD_ERR_NOTREADY still creates the sound: it keeps the
    // cache key and ready() finishes it later, from playSound or update.
    FMOD_RESULT result = cache_.load(name, offline_ ? kOfflineDecodeWait : decodeWait_, data, key);
    if (result != FMOD_OK && result != FMOD_ERR_NOTREADY) return result;

    size_t index = 0;
    while (index < sounds_.size() && sounds_[index].live) ++index;
    // 0xFFF is the last index allowed, so there are at most 4096 sound slots.
    if (index > 0xFFF) return FMOD_ERR_MEMORY;
    if (index == sounds_.size()) sounds_.emplace_back();
    SoundSlot& slot = sounds_[index];
    // The new generation makes handles to the slot's earlier sound stale.
    slot.gen = nextGen(slot.gen);
    slot.live = true;
    slot.loop = (mode & FMOD_LOOP_NORMAL) != 0;
    slot.data = std::move(data);
    // Exactly one of data and key is set; the key only while decoding is under way, with the
    // cache's declared length meanwhile.
    slot.key = slot.data ? std::string() : key;
    slot.length = slot.data ? slot.data->frames : SoundCache::declaredFrames(key);
    slot.failure = FMOD_OK;
    sound = handle(SoundKind, int(index), slot.gen);
    ++soundsCreated_;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::prefetchSound(const char* name) {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    if (!name || !*name) return FMOD_ERR_INVALID_PARAM;
    return cache_.prefetch(name);
}

EngineSystem::SoundSlot* EngineSystem::soundOf(uint32_t h) {
    size_t i = size_t(indexOf(h));
    // The kind check keeps a channel or unit handle with the same index from passing as a sound.
    if (h >> 28 != SoundKind || i >= sounds_.size()) return nullptr;
    SoundSlot& s = sounds_[i];
    return s.live && s.gen == genOf(h) ? &s : nullptr;
}

// Before decoding ends the answer is the declared length, afterwards the decoded frame count.
FMOD_RESULT EngineSystem::soundLength(uint32_t sound, unsigned* length, FMOD_TIMEUNIT unit) {
    SoundSlot* s = soundOf(sound);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    if (!length || unit != FMOD_TIMEUNIT_PCM) return FMOD_ERR_INVALID_PARAM;
    *length = s->data ? s->data->frames : s->length;
    return FMOD_OK;
}

// Polls the cache at most once per call and never waits. Once the poll ends, whatever its result,
// the key is dropped and the result kept in failure; an empty key with no data then means decoding
// failed for good.
bool EngineSystem::ready(SoundSlot& sound) {
    if (sound.data) return true;
    if (sound.key.empty()) return false;  // its decoding failed
    const FMOD_RESULT result = cache_.poll(sound.key, sound.data);
    if (result == FMOD_ERR_NOTREADY) return false;
    sound.key.clear();
    sound.failure = result;
    return result == FMOD_OK;
}

FMOD_RESULT EngineSystem::releaseSound(uint32_t sound) {
    SoundSlot* s = soundOf(sound);
    if (!s) {
        // Only handles of the sound kind count as stale releases.
        staleReleases_ += sound >> 28 == SoundKind;
        return FMOD_ERR_INVALID_HANDLE;
    }
    ++soundsReleased_;
    // Channels are matched by slot index alone. A stop that does not fit is marked stopPending,
    // which makes channelOf refuse the handle at once.
    const int index = indexOf(sound);
    // A channel whose stop finds the ring full goes quiet with a later update; its handle
    // is stale from now on, as every other channel's of this sound.
    for (size_t i = 0; i < channels_.size(); ++i)
        if (refreshEnded(int(i)) && channels_[i].sound == index && !halt(int(i))) channels_[i].stopPending = true;
    // The slot is free for the next createSound; its generation changes only then.
    s->live = false;
    s->data.reset();
    s->key.clear();
    return FMOD_OK;
}

// --- Channels ------------------------------------------------------------------------

bool EngineSystem::refreshEnded(int slot) {
    // Only an end report carrying the current generation ends the channel, so a report from the
    // slot's earlier use is ignored. The freed stamp from clock_ orders free slots for playSound.
    ChannelSlot& ch = channels_[size_t(slot)];
    if (ch.active && mixer_->endedGen(slot) == ch.gen) {
        ch.active = false;
        ch.freed = ++clock_;
    }
    return ch.active;
}

EngineSystem::ChannelSlot* EngineSystem::channelOf(uint32_t h) {
    int i = indexOf(h);
    if (h >> 28 != ChannelKind || size_t(i) >= channels_.size()) return nullptr;
    ChannelSlot& ch = channels_[size_t(i)];
    // A handle fails once its generation is replaced, its stop is pending, or the mixer has ended
    // the channel.
    if (ch.gen != genOf(h) || ch.stopPending || !refreshEnded(i)) return nullptr;
    return &ch;
}

// Clears the channel's state only when the Stop fits; otherwise the caller keeps it pending or
// reports FMOD_ERR_OUTPUT.
bool EngineSystem::halt(int slot) {
    ChannelSlot& ch = channels_[size_t(slot)];
    MixCommand c = commandFor(MixCommand::Stop, slot);
    c.at = moment_;
    if (!send(c)) return false;
    ch.active = false;
    ch.held = false;
    ch.stopPending = false;
    ch.gainsPending = false;
    ch.freed = ++clock_;
    return true;
}

FMOD_RESULT EngineSystem::playSound(FMOD_CHANNELINDEX index, uint32_t sound, bool paused, uint32_t& channel) {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    // Only FMOD_CHANNEL_FREE is accepted; fixed indices are refused.
    if (index != FMOD_CHANNEL_FREE) return FMOD_ERR_INVALID_PARAM;
    SoundSlot* s = soundOf(sound);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    // An empty key after ready means decoding ended in an error, which is returned; otherwise the
    // sound is still decoding.
    if (!ready(*s)) return s->key.empty() ? s->failure : FMOD_ERR_NOTREADY;

    // The channel free for longest, so a fading one is left alone; else the oldest playing.
    int pick = -1;
    // Picks the inactive slot freed earliest: free slots stamped 9 and 4 give the one stamped 4.
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (refreshEnded(int(i))) continue;
        if (pick < 0 || channels_[i].freed < channels_[size_t(pick)].freed) pick = int(i);
    }
    // All busy: the slot started earliest is taken over, its new generation making the old handle
    // stale.
    if (pick < 0) {
        pick = 0;
        for (size_t i = 1; i < channels_.size(); ++i)
            if (channels_[i].started < channels_[size_t(pick)].started) pick = int(i);
    }

    ChannelSlot& ch = channels_[size_t(pick)];
    ch.gen = nextGen(ch.gen);
    ch.active = true;
    // held keeps the Go back until update sends it.
    ch.held = true;
    ch.stopPending = false;
    ch.sound = indexOf(sound);
    ch.data = s->data;
    ch.started = ++clock_;
    ch.volume = 1.0f;
    ch.pan = 0.5f;
    ch.frequency = float(s->data->sampleRate);
    ch.loop = s->loop;
    ch.paused = paused;
    ch.gainsPending = false;
    // A new seq makes getPosition answer setPosition, here 0, until the mixer publishes a position
    // under that seq.
    ch.seq += 1;
    ch.setPosition = 0;

    MixCommand c = commandFor(MixCommand::Start, pick);
    c.at = moment_;
    c.seq = ch.seq;
    c.sound = s->data.get();
    c.frequency = ch.frequency;
    c.paused = paused;
    c.loop = ch.loop;
    // The generation is already bumped, so the slot's previous handle stays stale even though no
    // Start went out.
    if (!send(c)) {
        ch.active = false;
        return FMOD_ERR_OUTPUT;
    }
    channel = handle(ChannelKind, pick, ch.gen);
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setVolume(uint32_t channel, float volume) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    // Stored unclamped; a full ring leaves the change pending instead of failing.
    if (!std::isfinite(volume)) return FMOD_ERR_INVALID_FLOAT;
    ch->volume = volume;
    sendGains(indexOf(channel));
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setPan(uint32_t channel, float pan) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    if (!std::isfinite(pan)) return FMOD_ERR_INVALID_FLOAT;
    ch->pan = pan;
    sendGains(indexOf(channel));
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setFrequency(uint32_t channel, float hz) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    if (!std::isfinite(hz)) return FMOD_ERR_INVALID_FLOAT;
    MixCommand c = commandFor(MixCommand::Frequency, indexOf(channel));
    c.frequency = hz;
    if (!send(c)) return FMOD_ERR_OUTPUT;
    // Stored only after the send, so getFrequency never reports a rate that was not sent.
    ch->frequency = hz;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::getFrequency(uint32_t channel, float* hz) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    if (!hz) return FMOD_ERR_INVALID_PARAM;
    *hz = ch->frequency;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setMode(uint32_t channel, FMOD_MODE mode) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    // Only the two loop modes, one at a time.
    if (mode != FMOD_LOOP_OFF && mode != FMOD_LOOP_NORMAL) return FMOD_ERR_INVALID_PARAM;
    MixCommand c = commandFor(MixCommand::Loop, indexOf(channel));
    c.loop = mode == FMOD_LOOP_NORMAL;
    if (!send(c)) return FMOD_ERR_OUTPUT;
    ch->loop = c.loop;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setPaused(uint32_t channel, bool paused) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    MixCommand c = commandFor(MixCommand::Pause, indexOf(channel));
    c.paused = paused;
    if (!send(c)) return FMOD_ERR_OUTPUT;
    ch->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::stop(uint32_t channel) {
    if (!channelOf(channel)) return FMOD_ERR_INVALID_HANDLE;
    return halt(indexOf(channel)) ? FMOD_OK : FMOD_ERR_OUTPUT;
}

FMOD_RESULT EngineSystem::isPlaying(uint32_t channel, FMOD_BOOL* playing) {
    // A stale, ended or stopping channel reports not playing together with
    // FMOD_ERR_INVALID_HANDLE.
    if (!playing) return FMOD_ERR_INVALID_PARAM;
    bool live = channelOf(channel) != nullptr;
    *playing = live ? 1 : 0;
    return live ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT EngineSystem::getPosition(uint32_t channel, unsigned* position, FMOD_TIMEUNIT unit) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    // The published word holds a seq in its upper 32 bits and a position in the lower; a seq of 4
    // while setPosition has raised the channel's to 5 means the jump is not yet taken in.
    if (!position || unit != FMOD_TIMEUNIT_PCM) return FMOD_ERR_INVALID_PARAM;
    // Until the mixer has taken in the last start or jump, that one is the answer.
    uint64_t word = mixer_->published(indexOf(channel));
    *position = uint32_t(word >> 32) == ch->seq ? uint32_t(word) : ch->setPosition;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setPosition(uint32_t channel, unsigned position, FMOD_TIMEUNIT unit) {
    ChannelSlot* ch = channelOf(channel);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    // The position must lie inside the sound: one of 1000 frames takes 0 to 999.
    if (unit != FMOD_TIMEUNIT_PCM || position >= ch->data->frames) return FMOD_ERR_INVALID_PARAM;
    MixCommand c = commandFor(MixCommand::Position, indexOf(channel));
    c.at = moment_;
    // The channel's seq is raised only once the send succeeds, so a failed jump leaves
    // getPosition's answer unchanged.
    c.seq = ch->seq + 1;
    c.position = position;
    if (!send(c)) return FMOD_ERR_OUTPUT;
    ch->seq = c.seq;
    ch->setPosition = position;
    return FMOD_OK;
}

// --- Low-pass units ------------------------------------------------------------------

EngineSystem::UnitSlot* EngineSystem::unitOf(uint32_t h) {
    size_t i = size_t(indexOf(h));
    if (h >> 28 != UnitKind || i >= units_.size()) return nullptr;
    UnitSlot& u = units_[i];
    return u.used && u.gen == genOf(h) ? &u : nullptr;
}

bool EngineSystem::onLiveChannel(const UnitSlot& unit) {
    if (unit.channel < 0) return false;
    // True only while the attached channel is the same playing one; a channel ended or reused
    // since the attach frees the unit for reuse.
    return refreshEnded(unit.channel) && channels_[size_t(unit.channel)].gen == unit.channelGen;
}

FMOD_RESULT EngineSystem::createUnit(FMOD_DSP_TYPE type, uint32_t& unit) {
    if (!mixer_) return FMOD_ERR_UNINITIALIZED;
    // Only low-pass units are made.
    if (type != FMOD_DSP_TYPE_LOWPASS) return FMOD_ERR_INVALID_PARAM;
    // A unit never used, else the oldest that no playing channel filters through.
    int pick = -1;
    for (size_t i = 0; i < units_.size() && pick < 0; ++i)
        if (!units_[i].used) pick = int(i);
    if (pick < 0) {
        for (size_t i = 0; i < units_.size(); ++i) {
            if (onLiveChannel(units_[i])) continue;
            if (pick < 0 || units_[i].created < units_[size_t(pick)].created) pick = int(i);
        }
    }
    // Every used unit filters a playing channel: none is left.
    if (pick < 0) return FMOD_ERR_MEMORY;
    MixCommand c;
    c.type = MixCommand::UnitReset;
    c.unit = uint16_t(pick);
    if (!send(c)) return FMOD_ERR_OUTPUT;
    UnitSlot& u = units_[size_t(pick)];
    // Every other field returns to its default, dropping the old unit's settings and attachment.
    u = UnitSlot{nextGen(u.gen), true, ++clock_};
    unit = handle(UnitKind, pick, u.gen);
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setUnitParameter(uint32_t unit, int index, float value) {
    UnitSlot* u = unitOf(unit);
    if (!u) return FMOD_ERR_INVALID_HANDLE;
    if (!std::isfinite(value)) return FMOD_ERR_INVALID_FLOAT;
    if (index == FMOD_DSP_LOWPASS_CUTOFF) {
        // At 44100 Hz the top is min(22000, 19845) = 19845 Hz; at 48000 Hz it is 21600 Hz.
        const float highest = std::min(kHighestCutoff, 0.45f * float(mixer_->mixRate()));
        u->cutoff = std::min(highest, std::max(kLowestCutoff, value));
        sendCutoff(indexOf(unit));
        return FMOD_OK;
    }
    // Resonance goes straight to the ring, so a full ring fails it, unlike a cutoff.
    if (index != FMOD_DSP_LOWPASS_RESONANCE) return FMOD_ERR_INVALID_PARAM;
    MixCommand c;
    c.type = MixCommand::UnitResonance;
    c.unit = uint16_t(indexOf(unit));
    c.resonance = std::min(kHighestResonance, std::max(kLowestResonance, value));
    if (!send(c)) return FMOD_ERR_OUTPUT;
    u->resonance = c.resonance;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::addUnit(uint32_t channel, uint32_t unit) {
    ChannelSlot* ch = channelOf(channel);
    UnitSlot* u = unitOf(unit);
    if (!ch || !u) return FMOD_ERR_INVALID_HANDLE;
    const int slot = indexOf(channel);
    // Attaching again to the same channel sends nothing; units recorded on an earlier use of the
    // slot do not count toward the limit.
    if (u->channel == slot && u->channelGen == ch->gen) return FMOD_OK;
    int onChannel = 0;
    for (const UnitSlot& other : units_)
        if (other.used && other.channel == slot && other.channelGen == ch->gen) ++onChannel;
    if (onChannel >= Mixer::kUnitsPerChannel) return FMOD_ERR_INVALID_PARAM;
    MixCommand c = commandFor(MixCommand::UnitAttach, slot);
    c.unit = uint16_t(indexOf(unit));
    if (!send(c)) return FMOD_ERR_OUTPUT;
    u->channel = slot;
    u->channelGen = ch->gen;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::removeUnit(uint32_t unit) {
    UnitSlot* u = unitOf(unit);
    if (!u) return FMOD_ERR_INVALID_HANDLE;
    MixCommand c;
    c.type = MixCommand::UnitDetach;
    // The detach is stamped with moment_ like a stop.
    c.at = moment_;
    c.unit = uint16_t(indexOf(unit));
    if (!send(c)) return FMOD_ERR_OUTPUT;
    u->channel = -1;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::getBypass(uint32_t unit, FMOD_BOOL* bypass) {
    UnitSlot* u = unitOf(unit);
    if (!u) return FMOD_ERR_INVALID_HANDLE;
    if (!bypass) return FMOD_ERR_INVALID_PARAM;
    *bypass = u->bypass ? 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT EngineSystem::setBypass(uint32_t unit, bool bypass) {
    UnitSlot* u = unitOf(unit);
    if (!u) return FMOD_ERR_INVALID_HANDLE;
    MixCommand c;
    c.type = MixCommand::UnitBypass;
    c.unit = uint16_t(indexOf(unit));
    c.bypass = bypass;
    if (!send(c)) return FMOD_ERR_OUTPUT;
    // Stored only once the command is queued, so getBypass matches what was sent.
    u->bypass = bypass;
    return FMOD_OK;
}

}  // namespace engine
