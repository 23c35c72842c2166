#pragma once

#include "AudioBuffer.h"

namespace audioanalysis {

// Levels over every sample of every channel. dBFS: 0 dB is full scale, so a full-scale sine has an
// RMS of -3.01 dBFS.
float peak(const AudioBuffer& buffer);
double rms(const AudioBuffer& buffer);
// RMS of the loudest window of `windowSeconds`, in linear units.
double maxWindowRms(const AudioBuffer& buffer, double windowSeconds);
// The start of the first window of `windowSeconds` that begins within [from, to] (seconds) and
// whose RMS is below `level` (linear), in steps of a tenth of a window: where a sound has fallen
// silent. Negative when there is none.
double firstQuietWindow(const AudioBuffer& buffer, double from, double to, double windowSeconds, double level);
// The longest run of frames in which every channel stays below `level` (linear), in seconds:
// digital silence, where a mix that missed its time has a hole.
double longestSilence(const AudioBuffer& buffer, float level = 1e-5f);
double toDb(double linear);  // -inf for 0
double fromDb(double db);

}  // namespace audioanalysis
