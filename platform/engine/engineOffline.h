#pragma once
/* The engine without a device or an audio thread, for tests and benchmarks: the caller
 * renders the mix itself, block by block, and plays the part of the audio thread. */
#include "fmod.h"

#ifdef __cplusplus
extern "C" {
#endif

/* In place of FMOD_System_Init: maxchannels channels mixed at mixrate Hz (8000 to 384000),
 * rendered only by engineRenderOffline. Main thread only; does not block. */
FMOD_RESULT engineInitOffline(FMOD_SYSTEM* system, int maxchannels, int mixrate);

/* Mixes the next frames frames into out, interleaved stereo floats (2 x frames values),
 * after taking in every call made since the last render. Only for a system set up by
 * engineInitOffline; call it from the thread that makes the other calls. */
FMOD_RESULT engineRenderOffline(FMOD_SYSTEM* system, float* out, unsigned int frames);

#ifdef __cplusplus
}
#endif
