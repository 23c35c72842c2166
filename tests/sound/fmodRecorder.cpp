/*
 * Replaces the sound library's C functions with versions that log each call as one text line,
 * except FMOD_System_SetMoment, whose values go to a separate list. Handles are numbers cast to
 * pointers by make(), which files a name under each number. nameOf later prints that name, so
 * logged lines read "sound1" or "channel2" instead of addresses. Values the library would write
 * back, and the result of creating a sound, are read from the shared script, which a test sets
 * before the calls it wants to shape. resetFmodRecorder clears the script, calls, moments, names
 * and counters together, so handle numbering starts again at 1.
 */
#include "fmodRecorder.h"

#include <cstdint>
#include <cstdio>
#include <map>

namespace {

// Read at the time of each call, so a change a test makes takes effect from the next call on; the
// FmodScript defaults apply after every reset.
FmodScript script;
std::vector<std::string> calls;
std::vector<long long> moments;
// Handles are fake addresses, numbered per kind; the names are what the calls show.
std::map<uintptr_t, std::string> names;
// One counter per handle kind, indexed by the kind passed to make(): 0 system, 1 sound, 2 channel,
// 3 dsp.
int counts[4] = {0, 0, 0, 0};

template <typename T>
T* make(int kind, const char* prefix) {
    // The counter is raised before use, so the first handle of each kind is numbered 1, and each
    // kind starts in its own 0x1000 block: the first sound is 0x2000 + 1 = 0x2001, the second
    // channel 0x3002.
    uintptr_t address = uintptr_t(0x1000 * (kind + 1) + ++counts[kind]);
    // Kind 0 gets the bare prefix, so every system is named "sys"; the other kinds get the prefix
    // plus their count, for example "dsp3".
    names[address] = prefix + (kind == 0 ? std::string() : std::to_string(counts[kind]));
    return reinterpret_cast<T*>(address);
}

// A null pointer prints "none", and any pointer make() never returned prints "unknown". It is also
// used for non-handle pointers such as exinfo, extra or the connection out-pointer, which show
// "none" whenever the caller passes null.
std::string nameOf(const void* handle) {
    if (!handle) return "none";
    auto found = names.find(reinterpret_cast<uintptr_t>(handle));
    return found == names.end() ? "unknown" : found->second;
}

// Uses %g so whole numbers drop their decimals and floats lose their rounding noise: 1.0f prints
// "1", 0.3f prints "0.3", and 0.999 * 44100 prints "44055.9".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void record(const std::string& call) { calls.push_back(call); }

}  // namespace

FmodScript& fmodScript() { return script; }

void resetFmodRecorder() {
    script = FmodScript();
    calls.clear();
    moments.clear();
    names.clear();
    for (int& c : counts) c = 0;
}

const std::vector<std::string>& fmodCalls() { return calls; }

const std::vector<long long>& fmodMoments() { return moments; }

// Swapping leaves the shared list empty, so the next take returns only the calls made after this
// one.
std::vector<std::string> takeFmodCalls() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

extern "C" {

// After a reset counts[0] is back at zero, so a new system gets the same address and the same name
// "sys".
FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system) {
    *system = make<FMOD_SYSTEM>(0, "sys");
    record("FMOD_System_Create");
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void* extra) {
    record("FMOD_System_Init(" + nameOf(system) + ", " + std::to_string(maxchannels) + ", " + std::to_string(flags) +
           ", " + nameOf(extra) + ")");
    return FMOD_OK;
}

// Kept out of the call log, so tests that compare call lists are not affected by per-frame moment
// settings.
FMOD_RESULT FMOD_System_SetMoment(FMOD_SYSTEM*, long long nanoseconds) {
    moments.push_back(nanoseconds);
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system) {
    record("FMOD_System_Update(" + nameOf(system) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system) {
    record("FMOD_System_Close(" + nameOf(system) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode,
                                    FMOD_CREATESOUNDEXINFO* exinfo, FMOD_SOUND** sound) {
    char hex[16];
    // The mode is logged in hex so its flag bits can be read off, for example 0x40 for a plain
    // load and 0xC0 for a streamed one.
    std::snprintf(hex, sizeof hex, "0x%X", mode);
    record("FMOD_System_CreateSound(" + nameOf(system) + ", " + name + ", " + hex + ", " + nameOf(exinfo) + ")");
    // On a scripted failure no handle is made and *sound is left as the caller had it, so the
    // counter does not advance and the next successful sound still takes the next number.
    if (script.createSoundResult == FMOD_OK) *sound = make<FMOD_SOUND>(1, "sound");
    return script.createSoundResult;
}

FMOD_RESULT FMOD_System_PrefetchSound(FMOD_SYSTEM* system, const char* name) {
    record("FMOD_System_PrefetchSound(" + nameOf(system) + ", " + name + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT unit) {
    // The unit is only logged; the length filled in is script.soundLength (800 by default),
    // whatever unit is asked for.
    record("FMOD_Sound_GetLength(" + nameOf(sound) + ", " + std::to_string(unit) + ")");
    *length = script.soundLength;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
    record("FMOD_Sound_Release(" + nameOf(sound) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX index, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel) {
    *channel = make<FMOD_CHANNEL>(2, "channel");
    record("FMOD_System_PlaySound(" + nameOf(system) + ", " + std::to_string(index) + ", " + nameOf(sound) + ", " +
           std::to_string(paused) + ") -> " + nameOf(*channel));
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume) {
    record("FMOD_Channel_SetVolume(" + nameOf(channel) + ", " + number(volume) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan) {
    record("FMOD_Channel_SetPan(" + nameOf(channel) + ", " + number(pan) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float hz) {
    record("FMOD_Channel_SetFrequency(" + nameOf(channel) + ", " + number(hz) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* hz) {
    record("FMOD_Channel_GetFrequency(" + nameOf(channel) + ")");
    *hz = script.channelFrequency;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode) {
    record("FMOD_Channel_SetMode(" + nameOf(channel) + ", " + std::to_string(mode) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused) {
    record("FMOD_Channel_SetPaused(" + nameOf(channel) + ", " + std::to_string(paused) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel) {
    record("FMOD_Channel_Stop(" + nameOf(channel) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* playing) {
    record("FMOD_Channel_IsPlaying(" + nameOf(channel) + ")");
    // With fillIsPlaying false the flag is left as the caller set it and the call fails with
    // FMOD_ERR_INVALID_HANDLE.
    if (script.fillIsPlaying) *playing = script.isPlaying;
    return script.fillIsPlaying ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT unit) {
    record("FMOD_Channel_GetPosition(" + nameOf(channel) + ", " + std::to_string(unit) + ")");
    *position = script.position;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT unit) {
    record("FMOD_Channel_SetPosition(" + nameOf(channel) + ", " + std::to_string(position) + ", " +
           std::to_string(unit) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_AddDSP(FMOD_CHANNEL* channel, FMOD_DSP* dsp, FMOD_DSPCONNECTION** connection) {
    record("FMOD_Channel_AddDSP(" + nameOf(channel) + ", " + nameOf(dsp) + ", " + nameOf(connection) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_CreateDSPByType(FMOD_SYSTEM* system, FMOD_DSP_TYPE type, FMOD_DSP** dsp) {
    *dsp = make<FMOD_DSP>(3, "dsp");
    record("FMOD_System_CreateDSPByType(" + nameOf(system) + ", " + std::to_string(type) + ") -> " + nameOf(*dsp));
    return FMOD_OK;
}

FMOD_RESULT FMOD_DSP_SetParameter(FMOD_DSP* dsp, int index, float value) {
    record("FMOD_DSP_SetParameter(" + nameOf(dsp) + ", " + std::to_string(index) + ", " + number(value) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_DSP_Remove(FMOD_DSP* dsp) {
    record("FMOD_DSP_Remove(" + nameOf(dsp) + ")");
    return FMOD_OK;
}

FMOD_RESULT FMOD_DSP_GetBypass(FMOD_DSP* dsp, FMOD_BOOL* bypass) {
    record("FMOD_DSP_GetBypass(" + nameOf(dsp) + ")");
    *bypass = script.bypass;
    return FMOD_OK;
}

FMOD_RESULT FMOD_DSP_SetBypass(FMOD_DSP* dsp, FMOD_BOOL bypass) {
    record("FMOD_DSP_SetBypass(" + nameOf(dsp) + ", " + std::to_string(bypass) + ")");
    return FMOD_OK;
}

}  // extern "C"
