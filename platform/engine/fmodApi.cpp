// The C functions: each finds the system a handle belongs to and hands on to it.
// Handles carry the system's serial number in their upper 32 bits, so a handle of a closed
// system, or of another one, is recognised and refused.
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "EngineSystem.h"
#include "engineOffline.h"
#include "engineOutput.h"
#include "fmod.h"

using engine::EngineSystem;

// Handles keep a 32-bit serial number above bit 32 of the pointer value, so a pointer must be at
// least 64 bits wide to hold both the serial and the lower word.
static_assert(sizeof(void*) >= 8, "handles need 64-bit pointers");

namespace {

// Stands for one system from FMOD_System_Create until FMOD_System_Close. The entry owns the
// EngineSystem, and Close deletes it through the raw pointer.
struct LiveSystem {
    uint32_t serial;
    EngineSystem* system;
    std::thread::id thread;  // the one that created it, the only one that may call it
};

// Main thread only, like every call of the interface. Never destroyed: systems are closed
// from exit handlers, which may run after the static objects made later than them are gone.
std::vector<LiveSystem>& liveSystems() {
    static auto* systems = new std::vector<LiveSystem>();
    return *systems;
}
// Bumped before each use, so serial 0 is never issued. The null handle has an upper word of 0 and
// therefore matches no live system.
uint32_t lastSerial = 0;

// Splits a handle into the serial in its upper 32 bits and the word in its lower 32, then searches
// the live systems for that serial. For example, 0x0000000300000007 gives serial 3 and word 7. An
// unknown or closed serial gives nullptr. The thread assert only acts in builds without NDEBUG.
EngineSystem* systemOf(const void* handle, uint32_t* word = nullptr) {
    const uint64_t value = reinterpret_cast<uintptr_t>(handle);
    const uint32_t serial = uint32_t(value >> 32);
    if (word) *word = uint32_t(value);
    for (const LiveSystem& live : liveSystems()) {
        if (live.serial != serial) continue;
        assert(live.thread == std::this_thread::get_id() && "engine called off its main thread");
        return live.system;
    }
    return nullptr;
}

// Accepts only a system's own handle, whose lower word is 0. A sound, channel or unit handle with
// a nonzero word is refused here even though its serial matches.
EngineSystem* systemAt(FMOD_SYSTEM* system) {
    uint32_t word = 0;
    EngineSystem* found = systemOf(system, &word);
    return found && word == 0 ? found : nullptr;
}

// Keeps the upper word of the system handle and puts the engine's word beneath it. For example,
// system 0x0000000300000000 and word 5 give 0x0000000300000005.
template <typename T>
T* handleFor(const void* system, uint32_t word) {
    const uint64_t serial = reinterpret_cast<uintptr_t>(system) >> 32;
    return reinterpret_cast<T*>(uintptr_t(serial << 32 | word));
}

// Runs call(system, word) for a sound, channel or unit handle.
template <typename Call>
FMOD_RESULT withHandle(const void* handle, Call call) {
    uint32_t word = 0;
    EngineSystem* system = systemOf(handle, &word);
    // A handle of no live system never reaches call and yields FMOD_ERR_INVALID_HANDLE.
    return system ? call(*system, word) : FMOD_ERR_INVALID_HANDLE;
}

// KITCHEN_AUDIO_OUTPUT: unset for the device, "null" for the silent output, "wav:PATH".
EngineSystem::OutputConfig outputFromEnvironment() {
    // The variable is read again on every FMOD_System_Init, so each system takes the value current
    // when it is initialised.
    const char* choice = std::getenv("KITCHEN_AUDIO_OUTPUT");
    const std::string wanted = choice ? choice : "";
    EngineSystem::OutputConfig config;
    if (wanted == "null") {
        config.kind = EngineSystem::OutputConfig::Silent;
    } else if (wanted.rfind("wav:", 0) == 0) {
        config.kind = EngineSystem::OutputConfig::WavFile;
        config.path = wanted.substr(4);
    } else if (!wanted.empty()) {
        std::fprintf(stderr,
                     "sound engine: KITCHEN_AUDIO_OUTPUT=\"%s\" is neither null nor wav:PATH; using the audio device\n",
                     wanted.c_str());
    }
    return config;
}

}  // namespace

// The output is moved into init only when the handle is valid. Otherwise the unique_ptr destroys
// it on return.
FMOD_RESULT engineInitWithOutput(FMOD_SYSTEM* system, int maxchannels, std::unique_ptr<engine::AudioOutput> output) {
    EngineSystem* s = systemAt(system);
    return s ? s->init(maxchannels, std::move(output)) : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT engineSetDecodeWait(FMOD_SYSTEM* system, unsigned milliseconds) {
    EngineSystem* s = systemAt(system);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    s->setDecodeWait(std::chrono::milliseconds(milliseconds));
    return FMOD_OK;
}

extern "C" {

// A null out-parameter is refused before a serial is used up or a system is allocated.
FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system) {
    if (!system) return FMOD_ERR_INVALID_PARAM;
    uint32_t serial = ++lastSerial;
    // After 2^32 - 1 creations the counter wraps to 0, and that value is skipped so no system gets
    // the null handle's upper word.
    if (serial == 0) serial = ++lastSerial;
    liveSystems().push_back({serial, new EngineSystem(), std::this_thread::get_id()});
    // The system's own handle is its serial number with an empty lower word.
    *system = reinterpret_cast<FMOD_SYSTEM*>(uintptr_t(uint64_t(serial) << 32));
    return FMOD_OK;
}

// The flags are passed on, while the trailing extra-driver-data pointer is ignored.
FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void*) {
    EngineSystem* s = systemAt(system);
    return s ? s->init(maxchannels, flags, outputFromEnvironment()) : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT engineInitOffline(FMOD_SYSTEM* system, int maxchannels, int mixrate) {
    EngineSystem* s = systemAt(system);
    return s ? s->initOffline(maxchannels, mixrate) : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT engineRenderOffline(FMOD_SYSTEM* system, float* out, unsigned int frames) {
    EngineSystem* s = systemAt(system);
    return s ? s->renderOffline(out, frames) : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT FMOD_System_SetMoment(FMOD_SYSTEM* system, long long nanoseconds) {
    EngineSystem* s = systemAt(system);
    return s ? s->setMoment(nanoseconds) : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system) {
    EngineSystem* s = systemAt(system);
    return s ? s->update() : FMOD_ERR_INVALID_HANDLE;
}

// The entry is erased before the delete. From then on every handle carrying this serial finds no
// system and fails with FMOD_ERR_INVALID_HANDLE instead of reaching freed memory.
FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system) {
    EngineSystem* s = systemAt(system);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    auto& systems = liveSystems();
    for (auto it = systems.begin(); it != systems.end(); ++it) {
        if (it->system != s) continue;
        systems.erase(it);
        break;
    }
    delete s;
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode,
                                    FMOD_CREATESOUNDEXINFO* exinfo, FMOD_SOUND** sound) {
    EngineSystem* s = systemAt(system);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    // Extended creation info is not supported, so any exinfo is refused, as is a null
    // out-parameter. Both checks come before the engine is called.
    if (exinfo || !sound) return FMOD_ERR_INVALID_PARAM;
    uint32_t word = 0;
    FMOD_RESULT result = s->createSound(name, mode, word);
    // *sound is written only on success and otherwise keeps whatever the caller had there.
    if (result == FMOD_OK) *sound = handleFor<FMOD_SOUND>(system, word);
    return result;
}

FMOD_RESULT FMOD_System_PrefetchSound(FMOD_SYSTEM* system, const char* name) {
    EngineSystem* s = systemAt(system);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    return s->prefetchSound(name);
}

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype) {
    return withHandle(sound, [&](EngineSystem& s, uint32_t w) { return s.soundLength(w, length, lengthtype); });
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
    return withHandle(sound, [&](EngineSystem& s, uint32_t w) { return s.releaseSound(w); });
}

FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX channelid, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel) {
    EngineSystem* s = systemAt(system);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    uint32_t soundWord = 0;
    // The sound must belong to this same system. A sound of another or closed system is refused
    // before playSound.
    if (systemOf(sound, &soundWord) != s) return FMOD_ERR_INVALID_HANDLE;
    uint32_t word = 0;
    FMOD_RESULT result = s->playSound(channelid, soundWord, paused != 0, word);
    // A null channel out-parameter is allowed. The sound still plays, but no handle is returned
    // for it.
    if (result == FMOD_OK && channel) *channel = handleFor<FMOD_CHANNEL>(system, word);
    return result;
}

FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.setVolume(w, volume); });
}

FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.setPan(w, pan); });
}

FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float frequency) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.setFrequency(w, frequency); });
}

FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* frequency) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.getFrequency(w, frequency); });
}

FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.setMode(w, mode); });
}

FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.setPaused(w, paused != 0); });
}

FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.stop(w); });
}

FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* isplaying) {
    FMOD_RESULT result = withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.isPlaying(w, isplaying); });
    // When the channel's system is gone, *isplaying is set to 0 as well. A caller that reads the
    // flag without checking the result then sees the channel as stopped.
    if (result == FMOD_ERR_INVALID_HANDLE && isplaying) *isplaying = 0;
    return result;
}

FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT postype) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.getPosition(w, position, postype); });
}

FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT postype) {
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) { return s.setPosition(w, position, postype); });
}

FMOD_RESULT FMOD_Channel_AddDSP(FMOD_CHANNEL* channel, FMOD_DSP* dsp, FMOD_DSPCONNECTION** connection) {
    // The connection out-parameter is cleared on every path, because no connection handle is ever
    // produced.
    if (connection) *connection = nullptr;
    uint32_t unitWord = 0;
    // A unit handle of no live system gives owner nullptr, which never equals &s, so the call
    // fails as an invalid handle.
    EngineSystem* owner = systemOf(dsp, &unitWord);
    return withHandle(channel, [&](EngineSystem& s, uint32_t w) {
        return owner == &s ? s.addUnit(w, unitWord) : FMOD_ERR_INVALID_HANDLE;
    });
}

FMOD_RESULT FMOD_System_CreateDSPByType(FMOD_SYSTEM* system, FMOD_DSP_TYPE type, FMOD_DSP** dsp) {
    EngineSystem* s = systemAt(system);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    // Unlike CreateSound, this checks the handle before the out-parameter, so a bad system handle
    // wins over a null dsp.
    if (!dsp) return FMOD_ERR_INVALID_PARAM;
    uint32_t word = 0;
    FMOD_RESULT result = s->createUnit(type, word);
    if (result == FMOD_OK) *dsp = handleFor<FMOD_DSP>(system, word);
    return result;
}

FMOD_RESULT FMOD_DSP_SetParameter(FMOD_DSP* dsp, int index, float value) {
    return withHandle(dsp, [&](EngineSystem& s, uint32_t w) { return s.setUnitParameter(w, index, value); });
}

FMOD_RESULT FMOD_DSP_Remove(FMOD_DSP* dsp) {
    return withHandle(dsp, [&](EngineSystem& s, uint32_t w) { return s.removeUnit(w); });
}

FMOD_RESULT FMOD_DSP_GetBypass(FMOD_DSP* dsp, FMOD_BOOL* bypass) {
    return withHandle(dsp, [&](EngineSystem& s, uint32_t w) { return s.getBypass(w, bypass); });
}

FMOD_RESULT FMOD_DSP_SetBypass(FMOD_DSP* dsp, FMOD_BOOL bypass) {
    return withHandle(dsp, [&](EngineSystem& s, uint32_t w) { return s.setBypass(w, bypass != 0); });
}

}  // extern "C"
