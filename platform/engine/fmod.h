#pragma once
/* The sound library's C interface: a small software mixer with the flat functions of the
 * FMOD Ex family that the loop player calls. Sounds are decoded whole into memory and
 * shared; channels are mixed on an audio thread of the engine's own.
 *
 * Threads: every function here is called from one thread, the program's main thread
 * ("main thread only"; the thread that created the system, asserted in debug builds).
 * None of them waits for the audio thread, except where a function says it blocks. An
 * output that stops rendering (a stalled device) lets the mixer's command queue fill up:
 * volume, pan and cutoff then keep only their latest value and are sent once there is
 * room again, and a call whose change finds the queue full answers FMOD_ERR_OUTPUT at
 * once. Handles (FMOD_SOUND*, FMOD_CHANNEL*, FMOD_DSP*) are checked values, never
 * dereferenced: a stale or wrong handle answers FMOD_ERR_INVALID_HANDLE and changes nothing.
 *
 * Output is chosen by the environment variable KITCHEN_AUDIO_OUTPUT:
 *   unset       the default audio device (PortAudio), or a silent output paced by the
 *               clock when no device can be opened;
 *   "null"      the silent output;
 *   "wav:PATH"  the mix written in real time to PATH as a 16-bit stereo WAV file.
 * With KITCHEN_SOUND_COUNT set, closing a system prints on standard error how many sounds
 * were created, released, still open and released again (a stale handle).
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FMOD_SYSTEM FMOD_SYSTEM;
typedef struct FMOD_SOUND FMOD_SOUND;
typedef struct FMOD_CHANNEL FMOD_CHANNEL;
typedef struct FMOD_DSP FMOD_DSP;
typedef struct FMOD_DSPCONNECTION FMOD_DSPCONNECTION;
typedef struct FMOD_CREATESOUNDEXINFO FMOD_CREATESOUNDEXINFO;

typedef int FMOD_BOOL;
typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_TIMEUNIT;
typedef unsigned int FMOD_INITFLAGS;

typedef enum {
    FMOD_OK = 0,
    FMOD_ERR_FILE_NOTFOUND,  /* no such file */
    FMOD_ERR_FORMAT,         /* the file is not a sound the decoder can read */
    FMOD_ERR_INVALID_HANDLE, /* unknown, released, stopped or ended handle */
    FMOD_ERR_INVALID_PARAM,  /* argument out of its domain (mode, unit, index, position) */
    FMOD_ERR_INVALID_FLOAT,  /* NaN or infinite float argument */
    FMOD_ERR_UNINITIALIZED,  /* the system was not initialised yet */
    FMOD_ERR_INITIALIZED,    /* the system was initialised already */
    FMOD_ERR_MEMORY,         /* out of memory, or no free low-pass unit */
    FMOD_ERR_OUTPUT,         /* the output stopped taking the mixer's commands: try again later */
    FMOD_ERR_NOTREADY        /* the sound's file is still being decoded: try again later */
} FMOD_RESULT;

/* Sound and channel modes. */
#define FMOD_DEFAULT 0x00000000u
#define FMOD_LOOP_OFF 0x00000001u     /* play once */
#define FMOD_LOOP_NORMAL 0x00000002u  /* repeat from the start */
#define FMOD_SOFTWARE 0x00000040u     /* software mixing (the only kind there is) */
#define FMOD_CREATESTREAM 0x00000080u /* accepted; the whole file is decoded anyway */

#define FMOD_INIT_NORMAL 0x00000000u

/* Time unit of lengths and positions: PCM samples (frames) of the sound. */
#define FMOD_TIMEUNIT_PCM 0x00000002u

typedef int FMOD_CHANNELINDEX;
#define FMOD_CHANNEL_FREE (-1) /* any free channel; the oldest when all are busy */

typedef int FMOD_DSP_TYPE;
#define FMOD_DSP_TYPE_LOWPASS 3

/* Parameters of the low-pass unit. */
#define FMOD_DSP_LOWPASS_CUTOFF 0    /* Hz, kept within 10 Hz and min(22 kHz, 0.45 x mix rate); default 5000 */
#define FMOD_DSP_LOWPASS_RESONANCE 1 /* Q, kept within 1 and 10; default 1 */

/* --- System ------------------------------------------------------------------------- */

/* Makes a new, uninitialised system. Main thread only; does not block. */
FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system);

/* Opens the output (see KITCHEN_AUDIO_OUTPUT) with maxchannels channels (1 to 4095) and
 * starts the audio thread. flags must be FMOD_INIT_NORMAL; extradriverdata is unused.
 * Main thread only; blocks while the audio device is probed and opened. */
FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);

/* The periodic main-thread work; call it once a frame. Channels started since the last
 * update begin to sound now, with every setting made after their play. Main thread only;
 * does not block. */
FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system);

/* This engine's own call: the moment that the starts, stops, position jumps and unit
 * removals made from now on stand for, in nanoseconds of the monotonic clock
 * (std::chrono::steady_clock), until the next call; 0 (as at init) is "now". The mixer
 * applies each such change at the sample that its moment maps to, plus a fixed latency of
 * 40 ms, inside the block: changes stamped a whole number of beats apart sound a whole number
 * of beats apart, to the sample. One that reaches the mixer after its sample enters as far
 * into the sound as it is late. Volume, pan, frequency, loop mode, pause and the low-pass
 * settings always apply as soon as the mixer takes them in. An offline system's clock starts
 * at 0 with its first rendered frame. Main thread only; does not block. */
FMOD_RESULT FMOD_System_SetMoment(FMOD_SYSTEM* system, long long nanoseconds);

/* Stops the audio thread, closes the output (a WAV file is completed), then frees every
 * sound, channel and unit and the system itself: all handles of this system, the system
 * one included, are invalid afterwards. Main thread only; blocks until the audio thread
 * has ended. */
FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system);

/* --- Sounds ------------------------------------------------------------------------- */

/* Decodes the file (AIFF, WAV and whatever else libsndfile reads) into memory. A file
 * decoded before by this system is not read again: the new sound shares its samples.
 * mode: FMOD_SOFTWARE, optionally with FMOD_CREATESTREAM and FMOD_LOOP_OFF or
 * FMOD_LOOP_NORMAL (the loop mode its channels start with). exinfo must be null.
 * Only a regular file is read. Why a file cannot be loaded is said on standard output.
 * Main thread only; waits for the decoding up to a quarter of a second (without a bound
 * offline): a sound whose file is not decoded by then is made all the same, with the length
 * its header gives, and plays once the decoding is done (FMOD_System_PlaySound answers
 * FMOD_ERR_NOTREADY until then); if the decoding fails, an update says why and the sound
 * plays never. */
FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name_or_data, FMOD_MODE mode,
                                    FMOD_CREATESOUNDEXINFO* exinfo, FMOD_SOUND** sound);

/* This engine's own call, which the library it stands in for does not have: decodes the
 * file on a thread of its own, so that a later FMOD_System_CreateSound of it finds it ready
 * (a create that comes sooner waits for that decode, up to its bound). Returns at once; a file that can't be
 * decoded is reported by its create. Main thread only. */
FMOD_RESULT FMOD_System_PrefetchSound(FMOD_SYSTEM* system, const char* name);

/* Length in lengthtype units (FMOD_TIMEUNIT_PCM only). Main thread only; does not block. */
FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype);

/* Stops the sound's channels and frees the handle (the decoded samples stay cached until
 * the system closes). The channels' handles are invalid at once; one whose stop finds the
 * command queue full goes quiet with the first update that finds room. Main thread only;
 * does not block. */
FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound);

/* --- Channels ----------------------------------------------------------------------- */

/* Starts the sound from its beginning on a free channel (channelid FMOD_CHANNEL_FREE);
 * when all channels are busy, the oldest is taken and its handle goes invalid. The new
 * channel has volume 1, pan 0.5 (centre), the sound's own sample rate as frequency and
 * the sound's loop mode. Main thread only; does not block. */
FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX channelid, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel);

/* The calls below act on a channel that plays (paused or not). Once it stopped, ended (a
 * sound played once reached its end) or was taken by a newer play, its handle is invalid.
 * All of them: main thread only; none blocks. */

/* Gain as given, no clamp (above 1 amplifies, below 0 inverts); ramped over a few ms. */
FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume);
/* 0 left, 0.5 centre, 1 right (a balance for stereo sounds); ramped. */
FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan);
/* Playback rate in Hz (negative plays backwards); resampled to the mix rate. */
FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float frequency);
FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* frequency);
/* FMOD_LOOP_OFF or FMOD_LOOP_NORMAL. */
FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode);
FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused);
/* Fades out over a few ms; the handle is invalid at once. On a full command queue,
 * FMOD_ERR_OUTPUT and the channel plays on, its handle still valid for a later stop. */
FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel);
/* Writes 0 and answers FMOD_ERR_INVALID_HANDLE for a stopped or ended channel. */
FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* isplaying);
/* Positions in FMOD_TIMEUNIT_PCM, 0 to length - 1; a jump cross-fades over a few ms. */
FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT postype);
FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT postype);
/* The unit filters the channel's output (up to 4 units a channel, applied in the order
 * added); a unit on another channel moves here. connection, if given, is set to null. */
FMOD_RESULT FMOD_Channel_AddDSP(FMOD_CHANNEL* channel, FMOD_DSP* dsp, FMOD_DSPCONNECTION** connection);

/* --- Low-pass units ----------------------------------------------------------------- */

/* A new resonant low-pass of 24 dB per octave (FMOD_DSP_TYPE_LOWPASS only), cutoff 5000 Hz,
 * resonance 1, not bypassed. Units are never released by the caller: once 256 exist, a new
 * one reuses the oldest that is not on a playing channel (whose handle goes invalid).
 * Main thread only; does not block. */
FMOD_RESULT FMOD_System_CreateDSPByType(FMOD_SYSTEM* system, FMOD_DSP_TYPE type, FMOD_DSP** dsp);
/* FMOD_DSP_LOWPASS_CUTOFF or _RESONANCE; values beyond their range are kept at its ends;
 * NaN or infinity answers FMOD_ERR_INVALID_FLOAT and changes nothing. Ramped. */
FMOD_RESULT FMOD_DSP_SetParameter(FMOD_DSP* dsp, int index, float value);
/* Takes the unit off its channel; the unit stays valid. */
FMOD_RESULT FMOD_DSP_Remove(FMOD_DSP* dsp);
FMOD_RESULT FMOD_DSP_GetBypass(FMOD_DSP* dsp, FMOD_BOOL* bypass);
/* A bypassed unit passes its input unchanged; the change cross-fades over a few ms. */
FMOD_RESULT FMOD_DSP_SetBypass(FMOD_DSP* dsp, FMOD_BOOL bypass);

#ifdef __cplusplus
}
#endif
