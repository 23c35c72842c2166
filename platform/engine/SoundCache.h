#pragma once
// Decoded sounds by file, so that a file loaded again is not decoded again. Entries live
// until the cache goes: the mixer reads their samples without any count or lock, and the
// engine stops the audio thread before it drops the cache.
#include <map>
#include <memory>
#include <string>

#include "SoundData.h"
#include "fmod.h"

namespace engine {

class SoundCache {
public:
    // The decoded file (AIFF, WAV, anything libsndfile reads), mono or stereo (channels past
    // the second are dropped). Blocks while it decodes; a cached file answers at once.
    FMOD_RESULT load(const std::string& path, std::shared_ptr<const SoundData>& out);

private:
    static FMOD_RESULT decode(const std::string& path, SoundData& data);

    std::map<std::string, std::shared_ptr<const SoundData>> byPath_;
};

}  // namespace engine
