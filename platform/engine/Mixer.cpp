#include "Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Four-point cubic Hermite (Catmull-Rom) interpolation between x0 and x1.
inline float cubic(float xm1, float x0, float x1, float x2, float t) {
    float c1 = 0.5f * (x1 - xm1);
    float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

// Sample i of channel c, wrapping for a loop and silent outside a sound played once.
inline float sampleAt(const SoundData& s, int64_t i, int c, bool loop) {
    const int64_t n = s.frames;
    if (i < 0 || i >= n) {
        if (!loop) return 0.0f;
        i %= n;
        if (i < 0) i += n;
    }
    return s.samples[size_t(i) * s.channels + c];
}

}  // namespace

Mixer::Mixer(int mixRate, int channels, int units)
    : mixRate_(mixRate),
      rampFrames_(std::max(16, mixRate / 200)),
      startFrames_(std::max(16, mixRate / 1000)),
      channelCount_(channels),
      unitCount_(units),
      commands_(kCommandRoom),
      voices_(new Voice[channels]),
      tails_(new Tail[channels]),
      units_(new Lowpass[units]),
      published_(new std::atomic<uint64_t>[channels]),
      ended_(new std::atomic<uint16_t>[channels]) {
    for (int i = 0; i < channels; ++i) {
        published_[i].store(0);
        ended_[i].store(0);
    }
    for (int i = 0; i < units; ++i) units_[i].reset(mixRate_, rampFrames_);
    limiter_.reset(mixRate_);
}

void Mixer::applyCommands() {
    MixCommand c;
    while (commands_.pop(c)) take(c);
}

// A change for now applies at once; so does a start, which then waits for its frame to
// sound. The others wait for their frame, unless it has passed.
void Mixer::take(const MixCommand& c) {
    if (c.at == 0) return apply(c, 0);
    const uint64_t due = frameOf(c.at);
    if (c.type == MixCommand::Start) {
        apply(c, 0);
        if (c.slot >= channelCount_) return;
        Voice& v = voices_[c.slot];
        v.startAt = due;
        v.timed = true;
        anchor(v, c.at + kMomentLatencyNs, 0.0);
        return;
    }
    if (due <= rendered_ || timedCount_ == kTimedRoom) return apply(c, due < rendered_ ? rendered_ - due : 0);
    timed_[timedCount_++] = {due, timedOrder_++, c};
}

uint64_t Mixer::frameOf(int64_t moment) const {
    const double ahead = double(moment + kMomentLatencyNs - refTime_) * mixRate_ / 1e9;
    const double frame = double(refFrame_) + std::round(ahead);
    return frame <= 0.0 ? 0 : uint64_t(frame);
}

// The changes due by now, earliest first and in the order sent.
void Mixer::applyDue() {
    for (;;) {
        int pick = -1;
        for (int i = 0; i < timedCount_; ++i) {
            const Timed& t = timed_[i];
            if (t.due > rendered_) continue;
            if (pick < 0 || t.due < timed_[pick].due || (t.due == timed_[pick].due && t.order < timed_[pick].order))
                pick = i;
        }
        if (pick < 0) return;
        const Timed t = timed_[pick];
        timed_[pick] = timed_[--timedCount_];
        apply(t.command, rendered_ - t.due);
    }
}

// The next frame at which a change is due or a voice starts; a chunk ends there.
uint64_t Mixer::nextDue() const {
    uint64_t next = UINT64_MAX;
    for (int i = 0; i < timedCount_; ++i) next = std::min(next, timed_[i].due);
    for (int s = 0; s < channelCount_; ++s) {
        const Voice& v = voices_[s];
        if (v.active && v.startAt > rendered_) next = std::min(next, v.startAt);
    }
    return next;
}

void Mixer::advance(Voice& v, uint64_t frames) {
    v.pos += double(frames) * v.step;
    const double length = double(v.sound->frames);
    if (!v.loop || length <= 0.0) return;
    v.pos = std::fmod(v.pos, length);
    if (v.pos < 0.0) v.pos += length;
}

Mixer::Voice* Mixer::voiceOf(const MixCommand& c) {
    if (c.slot >= channelCount_) return nullptr;
    Voice& v = voices_[c.slot];
    return v.active && v.gen == c.gen ? &v : nullptr;
}

bool Mixer::silent(const Voice& v) const {
    return !v.active || v.held || v.fresh || (v.rampLeft == 0 && v.gain[0] == 0.0f && v.gain[1] == 0.0f);
}

void Mixer::startFade(const Voice& voice) {
    if (silent(voice)) return;
    // A free tail, else the one nearest the end of its fade.
    Tail* pick = &tails_[0];
    for (int i = 0; i < channelCount_; ++i) {
        Tail& t = tails_[i];
        if (!t.voice.active) {
            pick = &t;
            break;
        }
        if (t.voice.rampLeft < pick->voice.rampLeft) pick = &t;
    }
    pick->voice = voice;
    for (int i = 0; i < voice.unitCount; ++i) pick->filters[i] = units_[voice.units[i]];
    Voice& v = pick->voice;
    v.target[0] = v.target[1] = 0.0f;
    rampTo(v, rampFrames_);
}

void Mixer::rampTo(Voice& v, int frames) {
    v.rampLeft = frames;
    for (int c = 0; c < 2; ++c) v.gainStep[c] = (v.target[c] - v.gain[c]) / float(frames);
}

void Mixer::fadeIn(Voice& v, int frames) {
    v.gain[0] = v.gain[1] = 0.0f;
    rampTo(v, frames);
}

void Mixer::retarget(Voice& v) {
    // Balance: the centre leaves both sides at full gain.
    float p = std::min(1.0f, std::max(0.0f, v.pan));
    float g = v.paused ? 0.0f : v.volume;
    v.target[0] = g * std::min(1.0f, 2.0f * (1.0f - p));
    v.target[1] = g * std::min(1.0f, 2.0f * p);
    // Nothing rendered yet: the first render fades in to the target.
    if (!v.fresh) rampTo(v, rampFrames_);
}

void Mixer::detachUnit(int unit) {
    for (int s = 0; s < channelCount_; ++s) {
        Voice& v = voices_[s];
        for (int i = 0; i < v.unitCount; ++i) {
            if (v.units[i] != unit) continue;
            std::copy(v.units + i + 1, v.units + v.unitCount, v.units + i);
            --v.unitCount;
            break;
        }
    }
}

void Mixer::apply(const MixCommand& c, uint64_t late) {
    switch (c.type) {
        case MixCommand::Start: {
            if (c.slot >= channelCount_) return;
            Voice& v = voices_[c.slot];
            startFade(v);
            v = Voice();
            v.active = true;
            v.held = true;
            v.gen = c.gen;
            v.seq = c.seq;
            v.sound = c.sound;
            v.loop = c.loop;
            v.paused = c.paused;
            v.step = double(c.frequency) / mixRate_;
            retarget(v);
            publish(c.slot, v);
            return;
        }
        case MixCommand::UnitReset:
            if (c.unit >= unitCount_) return;
            detachUnit(c.unit);
            units_[c.unit].reset(mixRate_, rampFrames_);
            return;
        case MixCommand::UnitCutoff:
            if (c.unit < unitCount_) units_[c.unit].setCutoff(c.cutoff);
            return;
        case MixCommand::UnitResonance:
            if (c.unit < unitCount_) units_[c.unit].setResonance(c.resonance);
            return;
        case MixCommand::UnitBypass:
            if (c.unit < unitCount_) units_[c.unit].setBypass(c.bypass);
            return;
        case MixCommand::UnitDetach:
            if (c.unit < unitCount_) detachUnit(c.unit);
            return;
        default: break;
    }
    Voice* v = voiceOf(c);
    if (!v) return;
    switch (c.type) {
        case MixCommand::Go: v->held = false; break;
        case MixCommand::Stop:
            startFade(*v);
            v->active = false;
            break;
        case MixCommand::Gains:
            v->volume = c.volume;
            v->pan = c.pan;
            retarget(*v);
            break;
        case MixCommand::Pause:
            v->paused = c.paused;
            // A paused voice stands still: its timeline starts again where it resumes.
            v->anchored = false;
            retarget(*v);
            break;
        case MixCommand::Frequency:
            // A sounding voice's timeline goes on from here at the new rate; one still to
            // start keeps the moment it starts at.
            if (v->anchored && !v->held && !v->timed && v->startAt <= rendered_) anchor(*v, momentOf(rendered_), v->pos);
            v->step = double(c.frequency) / mixRate_;
            break;
        case MixCommand::Loop: v->loop = c.loop; break;
        case MixCommand::Position:
            // Jumping would click: the old place fades out while the new one fades in.
            if (!silent(*v)) {
                startFade(*v);
                fadeIn(*v, rampFrames_);
            }
            v->pos = c.position;
            advance(*v, late);
            if (c.at != 0)
                anchor(*v, c.at + kMomentLatencyNs, c.position);
            else
                v->anchored = false;
            v->seq = c.seq;
            publish(c.slot, *v);
            break;
        case MixCommand::UnitAttach:
            if (c.unit >= unitCount_) return;
            detachUnit(c.unit);
            if (v->unitCount < kUnitsPerChannel) v->units[v->unitCount++] = c.unit;
            break;
        default: break;
    }
}

int Mixer::resample(Voice& v, float* left, float* right, int n) {
    const SoundData& s = *v.sound;
    const int64_t frames = s.frames;
    const int ch = s.channels;
    const float* data = s.samples.data();
    const double step = v.step * (1.0 + v.trim);
    for (int i = 0; i < n; ++i) {
        if (frames == 0 || (!v.loop && (v.pos < 0.0 || v.pos >= double(frames)))) return i;
        const double whole = std::floor(v.pos);
        const int64_t k = int64_t(whole);
        const float t = float(v.pos - whole);
        if (k >= 1 && k + 2 < frames) {
            const float* p = data + (k - 1) * ch;
            left[i] = cubic(p[0], p[ch], p[2 * ch], p[3 * ch], t);
            if (right) right[i] = cubic(p[1], p[ch + 1], p[2 * ch + 1], p[3 * ch + 1], t);
        } else {
            for (int c = 0; c < (right ? 2 : 1); ++c) {
                float x = cubic(sampleAt(s, k - 1, c, v.loop), sampleAt(s, k, c, v.loop), sampleAt(s, k + 1, c, v.loop),
                                sampleAt(s, k + 2, c, v.loop), t);
                (c == 0 ? left : right)[i] = x;
            }
        }
        v.pos += step;
        if (v.loop && (v.pos >= double(frames) || v.pos < 0.0)) {
            v.pos = std::fmod(v.pos, double(frames));
            if (v.pos < 0.0) v.pos += double(frames);
            if (v.pos >= double(frames)) v.pos = 0.0;
        }
    }
    return n;
}

bool Mixer::mixVoice(Voice& v, Lowpass* const* filters, int n) {
    // A paused voice whose fade is done stands still.
    if (v.paused && silent(v)) return true;
    float buffer[2][kChunkFrames];
    const bool stereo = v.sound->channels == 2;
    float* right = stereo ? buffer[1] : nullptr;
    const int made = resample(v, buffer[0], right, n);
    std::fill(buffer[0] + made, buffer[0] + n, 0.0f);
    if (right) std::fill(right + made, right + n, 0.0f);
    for (int u = 0; u < v.unitCount; ++u) filters[u]->process(buffer[0], right, n);
    const float* r = right ? right : buffer[0];
    if (v.fresh) {
        // A file may begin away from zero (a loop cut in the middle of a note): its first
        // millisecond fades in rather than stepping from silence to it.
        v.fresh = false;
        fadeIn(v, startFrames_);
    }
    for (int i = 0; i < n; ++i) {
        if (v.rampLeft > 0) {
            v.gain[0] += v.gainStep[0];
            v.gain[1] += v.gainStep[1];
            if (--v.rampLeft == 0) {
                v.gain[0] = v.target[0];
                v.gain[1] = v.target[1];
            }
        }
        mix_[0][i] += buffer[0][i] * v.gain[0];
        mix_[1][i] += r[i] * v.gain[1];
    }
    return made == n;
}

void Mixer::publish(int slot, const Voice& v) {
    double pos = std::max(0.0, v.pos);
    uint32_t at = v.sound && v.sound->frames ? uint32_t(std::min(pos, double(v.sound->frames - 1))) : 0;
    published_[slot].store(uint64_t(v.seq) << 32 | at, std::memory_order_release);
}

// An output that skipped ahead (it stalled and gave up catching up): the frame count moves
// on by the time it skipped, so that the changes waiting keep their moments; the beat lock
// then moves the playing sounds on by it too.
void Mixer::skipTo(int64_t blockTime) {
    const int64_t expected = momentOf(rendered_);
    if (rendered_ == 0 || blockTime - expected < kSkipNs) return;
    for (int s = 0; s < channelCount_; ++s) tails_[s].voice.active = false;
    rendered_ += uint64_t(double(blockTime - expected) * mixRate_ / 1e9);
}

int64_t Mixer::momentOf(uint64_t frame) const {
    return refTime_ + int64_t(std::llround((double(frame) - double(refFrame_)) * 1e9 / mixRate_));
}

void Mixer::anchor(Voice& v, int64_t moment, double pos) {
    v.anchored = true;
    v.anchorTime = moment;
    v.anchorPos = pos;
    v.trim = 0.0;
}

// Where the timeline says the voice is at this block's moment, against where its frames
// took it: a device whose clock runs fast or slow, a dropout or an output opened again
// never moves a loop off the moments it was started and jumped at.
void Mixer::lock(Voice& v) {
    const double rate = v.step * mixRate_;  // frames of the sound a second
    const double length = double(v.sound->frames);
    if (rate <= 0.0 || length <= 0.0) return;
    double target = v.anchorPos + double(refTime_ - v.anchorTime) * 1e-9 * rate;
    double error = target - v.pos;
    if (v.loop) {
        error = std::remainder(error, length);
        target = std::fmod(v.pos + error + length, length);
    } else if (target < 0.0) {
        return;
    }
    const double errorNs = error / rate * 1e9;
    if (std::fabs(errorNs) > double(kLockJumpNs)) {
        if (!silent(v)) {
            startFade(v);
            fadeIn(v, rampFrames_);
        }
        v.pos = target;  // past the end of a sound played once, it ends there
        v.trim = 0.0;
        return;
    }
    v.trim = std::fabs(errorNs) <= double(kLockDeadNs)
                 ? 0.0
                 : std::clamp(kTrimPerSecond * errorNs * 1e-9, -kMaxTrim, kMaxTrim);
}

void Mixer::render(float* out, unsigned frames, int64_t blockTime) {
    skipTo(blockTime);
    refFrame_ = rendered_;
    refTime_ = blockTime;
    applyCommands();
    for (int s = 0; s < channelCount_; ++s) {
        Voice& v = voices_[s];
        if (v.active && v.anchored && !v.held && !v.timed && !v.paused && v.startAt <= rendered_) lock(v);
    }
    Lowpass* filters[kUnitsPerChannel];
    while (frames > 0) {
        applyDue();
        const uint64_t room = nextDue() - rendered_;
        const int n = int(std::min<uint64_t>(std::min<uint64_t>(frames, kChunkFrames), room));
        std::fill(mix_[0], mix_[0] + n, 0.0f);
        std::fill(mix_[1], mix_[1] + n, 0.0f);
        for (int s = 0; s < channelCount_; ++s) {
            Voice& v = voices_[s];
            if (!v.active || v.held || v.startAt > rendered_) continue;
            if (v.timed) {
                // Begun after its moment (its Go came late): in phase, as far in as it is late.
                v.timed = false;
                advance(v, rendered_ - v.startAt);
            }
            if (!v.anchored) anchor(v, momentOf(rendered_), v.pos);
            for (int u = 0; u < v.unitCount; ++u) filters[u] = &units_[v.units[u]];
            if (!mixVoice(v, filters, n)) {
                v.active = false;
                ended_[s].store(v.gen, std::memory_order_release);
            }
        }
        for (int t = 0; t < channelCount_; ++t) {
            Tail& tail = tails_[t];
            Voice& v = tail.voice;
            if (!v.active) continue;
            for (int u = 0; u < v.unitCount; ++u) filters[u] = &tail.filters[u];
            if (!mixVoice(v, filters, n) || v.rampLeft == 0) v.active = false;
        }
        limiter_.process(mix_[0], mix_[1], n, out);
        out += 2 * n;
        frames -= unsigned(n);
        rendered_ += uint64_t(n);
    }
    for (int s = 0; s < channelCount_; ++s)
        if (voices_[s].active) publish(s, voices_[s]);
}

}  // namespace engine
