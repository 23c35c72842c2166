#pragma once
// A decoded sound: read-only once made, shared by every sound handle and channel of it.
#include <cstdint>
#include <vector>

namespace engine {

struct SoundData {
    int channels = 1;  // 1 or 2
    int sampleRate = 44100;
    uint32_t frames = 0;         // length in PCM samples
    std::vector<float> samples;  // interleaved, channels x frames
};

}  // namespace engine
