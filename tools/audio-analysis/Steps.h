#pragma once

#include "AudioBuffer.h"

namespace audioanalysis {

// Sample steps |x[n] - x[n-1]|, the measure of a click. A loop is played again from its start,
// so its seam is the step from the last frame to the first.

// The largest step anywhere within the file (the seam not counted), over all channels.
float maxStep(const AudioBuffer& buffer);
// The step from the last frame back to the first, the largest over the channels.
float seamStep(const AudioBuffer& buffer);
// The step into `frame` (from frame - 1, wrapping at the start) divided by the RMS of the other steps
// within `windowFrames` on either side, wrapping around the ends: about 1 for a smooth signal,
// large for a click in quiet surroundings. The largest over the channels.
double stepContrast(const AudioBuffer& buffer, long frame, long windowFrames);
// The largest stepContrast over every frame but the first, i.e. what the signal makes elsewhere.
double maxStepContrast(const AudioBuffer& buffer, long windowFrames);
// The largest step within [from, to] (seconds) over the largest step the music makes in the
// `contextSeconds` on either side of it: above 1 where a change stepped beyond the music's own.
// Infinite when the surroundings are silent and the stretch is not; 0 when both are.
double stepRatio(const AudioBuffer& buffer, double from, double to, double contextSeconds);

}  // namespace audioanalysis
