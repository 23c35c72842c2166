#pragma once
// The engine mixing into an output its caller hands it, in place of FMOD_System_Init's
// choice from KITCHEN_AUDIO_OUTPUT: tests use it for outputs that stall or record.
#include <memory>

#include "AudioOutput.h"
#include "fmod.h"

// Takes the output, opens and starts it with maxchannels channels (1 to 4095); no fallback
// when it cannot open (FMOD_ERR_OUTPUT). Main thread only; blocks as the output's open does.
FMOD_RESULT engineInitWithOutput(FMOD_SYSTEM* system, int maxchannels, std::unique_ptr<engine::AudioOutput> output);

// How long FMOD_System_CreateSound waits for a file's decoding before it makes the sound
// pending (a quarter of a second unless set): tests set it to 0 to see a pending sound.
FMOD_RESULT engineSetDecodeWait(FMOD_SYSTEM* system, unsigned milliseconds);
