#pragma once

#include <vector>

namespace audioanalysis {

// Onsets of percussive sounds, to the sample. The signal's first difference is looked at, which
// favours the broadband edge of an attack over a drum's low body and over what rings on. An
// attack is found where a sample stands out by
// `riseRatio` of everything in the `lookbackSeconds` that end `attackSeconds` before it (so the
// attack's own first milliseconds are not held against it); its onset is the first sample of those
// last `attackSeconds` that rose above that earlier level. The look-back spans a period of the
// lowest notes, so a bass waveform's own swing is no onset; sounds that swell slowly make none.
struct OnsetSettings {
    double lookbackSeconds = 0.025;
    double attackSeconds = 0.002;
    double riseRatio = 2.0;            // 6 dB above what came just before
    double startRatio = 1.3;           // the attack starts where it first exceeds the earlier level by this
    double floor = 0.003;              // smaller sample steps are not looked at
    double refractorySeconds = 0.040;  // one onset per attack
    bool periodic = false;             // a loop: the look-back at the start reaches into the end
};

std::vector<double> detectOnsets(const std::vector<float>& mono, int sampleRate, const OnsetSettings& settings = {});

// Distance from t to the nearest multiple of `grid` (all in seconds).
double offGrid(double t, double grid);

}  // namespace audioanalysis
