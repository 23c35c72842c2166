#pragma once
// A recording stand-in for the sound library's C functions: every call is logged with its
// arguments, handles by name ("sys", "sound1", "channel2", "dsp3", "none"), and the values
// the library would fill come from the script below.
#include <string>
#include <vector>

#include "fmod.h"

struct FmodScript {
    FMOD_RESULT createSoundResult = FMOD_OK;
    unsigned soundLength = 800;
    float channelFrequency = 44100.0f;
    bool fillIsPlaying = true;  // false: the call leaves the flag untouched
    FMOD_BOOL isPlaying = 1;
    FMOD_BOOL bypass = 0;
    unsigned position = 0;
};

// The script for the calls to come; resetting it also forgets the calls and the handles.
FmodScript& fmodScript();
void resetFmodRecorder();
const std::vector<std::string>& fmodCalls();
// The calls since the last forget, then forgets them.
std::vector<std::string> takeFmodCalls();
// The moments set by FMOD_System_SetMoment since the reset, kept apart from the calls: they
// are set around every frame's beat step.
const std::vector<long long>& fmodMoments();
