#include "LoopRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace {

// fluidsynth starts notes only at the edges of its 64-frame blocks, so every event is moved to the
// nearest edge: within 0.73 ms of its exact time.
constexpr long blockFrames = 64;

long nearestBlockEdge(double frame) { return std::lround(frame / blockFrames) * blockFrames; }

struct MidiEvent {
    long frame;
    bool on;  // note-offs sort before note-ons of the same frame, so a key can strike again
    int channel;
    int key;
    int velocity;
    bool operator<(const MidiEvent& other) const {
        return std::tie(frame, on, channel, key) < std::tie(other.frame, other.on, other.channel, other.key);
    }
};

using NoteKind = std::tuple<int, int, int>;  // channel, key, velocity

struct Deleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
using Settings = std::unique_ptr<fluid_settings_t, Deleter>;
using Synth = std::unique_ptr<fluid_synth_t, Deleter>;

// A synthesizer with the loop's programs and mixer settings; reverb only where the loop is heard.
struct Instrument {
    Settings settings;
    Synth synth;
};

Instrument makeInstrument(const std::string& soundFont, const Loop& loop, bool reverb, std::string& error) {
    Instrument instrument{Settings(new_fluid_settings()), Synth()};
    fluid_settings_t* s = instrument.settings.get();
    if (!s) {
        error = "fluidsynth: cannot make settings";
        return instrument;
    }
    fluid_settings_setnum(s, "synth.sample-rate", LoopRenderer::sampleRate);
    fluid_settings_setnum(s, "synth.gain", 0.5);
    fluid_settings_setint(s, "synth.polyphony", 256);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    fluid_settings_setint(s, "synth.reverb.active", reverb ? 1 : 0);
    fluid_settings_setnum(s, "synth.reverb.room-size", 0.45);
    fluid_settings_setnum(s, "synth.reverb.damp", 0.4);
    fluid_settings_setnum(s, "synth.reverb.width", 0.8);
    fluid_settings_setnum(s, "synth.reverb.level", 0.7);
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);  // only the loop's own samples
    fluid_settings_setint(s, "synth.lock-memory", 0);
    instrument.synth.reset(new_fluid_synth(s));
    fluid_synth_t* synth = instrument.synth.get();
    if (!synth) {
        error = "fluidsynth: cannot make a synthesizer";
        return instrument;
    }
    const int font = fluid_synth_sfload(synth, soundFont.c_str(), 0);
    if (font == FLUID_FAILED) {
        error = "fluidsynth: cannot load the soundfont " + soundFont;
        instrument.synth.reset();
        return instrument;
    }
    for (const Track& track : loop.tracks) {
        if (fluid_synth_program_select(synth, track.channel, font, track.bank, track.program) != FLUID_OK) {
            error = "fluidsynth: no preset " + std::to_string(track.bank) + ":" + std::to_string(track.program);
            instrument.synth.reset();
            return instrument;
        }
        fluid_synth_cc(synth, track.channel, 7, track.volume);
        fluid_synth_cc(synth, track.channel, 10, track.pan);
        fluid_synth_cc(synth, track.channel, 91, track.reverb);
        fluid_synth_cc(synth, track.channel, 93, 0);
    }
    return instrument;
}

// Appends `frames` rendered frames to `out`.
void renderFrames(fluid_synth_t* synth, long frames, std::vector<float>& out) {
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(LoopRenderer::channels * frames));
    float* base = out.data() + start;
    fluid_synth_write_float(synth, static_cast<int>(frames), base, 0, 2, base, 1, 2);
}

// How long each kind of note the loop plays takes from its note-on to being heard: the first frame
// at 1% of its peak, played alone. Drum samples carry up to a few milliseconds of lead-in.
std::map<NoteKind, long> measureLeadIns(const std::string& soundFont, const Loop& loop, std::string& error) {
    std::map<NoteKind, long> leadIns;
    Instrument dry = makeInstrument(soundFont, loop, false, error);
    if (!dry.synth) return leadIns;
    const long window = LoopRenderer::sampleRate / 20, longest = LoopRenderer::sampleRate / 100;
    std::vector<float> out;
    for (const Track& track : loop.tracks)
        for (const NoteEvent& note : track.notes) {
            const NoteKind kind{track.channel, note.key, note.velocity};
            if (leadIns.count(kind)) continue;
            out.clear();
            fluid_synth_noteon(dry.synth.get(), track.channel, note.key, note.velocity);
            renderFrames(dry.synth.get(), window, out);
            fluid_synth_all_sounds_off(dry.synth.get(), -1);
            renderFrames(dry.synth.get(), blockFrames, out);
            float peak = 0.0f;
            for (long f = 0; f < window; ++f) peak = std::max(peak, std::fabs(out[2 * f]) + std::fabs(out[2 * f + 1]));
            long first = 0;
            while (first < longest && std::fabs(out[2 * first]) + std::fabs(out[2 * first + 1]) < 0.01f * peak) ++first;
            leadIns[kind] = first;
        }
    return leadIns;
}

// Note-ons and note-offs of every track, each earlier by its note's lead-in. A note struck again on
// its key while still sounding is ended there, so its own later note-off can't cut the new one short.
std::vector<MidiEvent> eventsOf(const Loop& loop, const std::map<NoteKind, long>& leadIns) {
    std::vector<MidiEvent> events;
    for (const Track& track : loop.tracks) {
        std::vector<NoteEvent> notes = track.notes;
        std::stable_sort(notes.begin(), notes.end(),
                         [](const NoteEvent& a, const NoteEvent& b) { return a.beat < b.beat; });
        std::vector<long> starts(notes.size()), ends(notes.size());
        std::map<int, size_t> lastOfKey;
        for (size_t i = 0; i < notes.size(); ++i) {
            const long leadIn = leadIns.at({track.channel, notes[i].key, notes[i].velocity});
            starts[i] = nearestBlockEdge(LoopRenderer::exactFrame(notes[i].beat) - leadIn);
            ends[i] = std::max(starts[i] + blockFrames,
                               nearestBlockEdge(LoopRenderer::exactFrame(notes[i].beat + notes[i].length) - leadIn));
            const auto last = lastOfKey.find(notes[i].key);
            if (last != lastOfKey.end()) ends[last->second] = std::min(ends[last->second], starts[i]);
            lastOfKey[notes[i].key] = i;
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            events.push_back({starts[i], true, track.channel, notes[i].key, notes[i].velocity});
            events.push_back({ends[i], false, track.channel, notes[i].key, 0});
        }
    }
    std::sort(events.begin(), events.end());
    return events;
}

float peakOf(const std::vector<float>& samples, size_t from) {
    float peak = 0.0f;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

}  // namespace

LoopRenderer::Rendered LoopRenderer::render(const Loop& loop, long loopFrames, std::string& error) const {
    Rendered rendered;
    const std::map<NoteKind, long> leadIns = measureLeadIns(soundFont_, loop, error);
    if (!error.empty()) return rendered;
    const std::vector<MidiEvent> events = eventsOf(loop, leadIns);
    Instrument instrument = makeInstrument(soundFont_, loop, true, error);
    if (!instrument.synth) return rendered;
    fluid_synth_t* synth = instrument.synth.get();

    std::vector<float>& out = rendered.samples;
    out.reserve(static_cast<size_t>(channels * 2 * loopFrames));
    long frame = events.empty() ? 0 : std::min(0L, events.front().frame);
    rendered.firstFrame = frame;
    for (const MidiEvent& e : events) {
        if (e.frame > frame) {
            renderFrames(synth, e.frame - frame, out);
            frame = e.frame;
        }
        if (e.on)
            fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
        else
            fluid_synth_noteoff(synth, e.channel, e.key);
    }
    if (frame < loopFrames) renderFrames(synth, loopFrames - frame, out);
    frame = std::max(frame, loopFrames);

    // The tail: on in tenths of a second until one stays below -120 dBFS, or a whole loop has passed.
    const long chunk = sampleRate / 10;
    const long end = rendered.firstFrame + 2 * loopFrames;
    while (frame < end) {
        const size_t from = out.size();
        const long frames = std::min(chunk, end - frame);
        renderFrames(synth, frames, out);
        frame += frames;
        if (peakOf(out, from) < 1e-6f) break;
    }
    return rendered;
}
