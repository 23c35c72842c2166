#pragma once

#include <vector>

namespace audioanalysis {

// The signal at another rate, by four-point cubic (Catmull-Rom) interpolation, as the sound
// engine plays a file at its mix rate: output sample i is input position i * fromRate / toRate.
std::vector<float> resample(const std::vector<float>& signal, int fromRate, int toRate);

// Every `factor`-th mean of `factor` samples: a coarse copy for quick searches.
std::vector<float> decimate(const std::vector<float>& signal, int factor);

}  // namespace audioanalysis
