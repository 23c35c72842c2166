#pragma once
// Decoded sounds by file, so that a file loaded again is not decoded again. Entries live
// until the cache goes: the mixer reads their samples without any count or lock, and the
// engine stops the audio thread before it drops the cache. Files may also be decoded ahead
// of their first load on the cache's own thread, so that the load finds them ready.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SoundData.h"
#include "fmod.h"

namespace engine {

class SoundCache {
public:
    SoundCache() = default;
    // Waits for the file being decoded ahead, if any; the others queued are dropped.
    ~SoundCache();
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // The decoded file (AIFF, WAV, anything libsndfile reads), mono or stereo (channels past
    // the second are dropped). Blocks while it decodes, or while the cache's thread finishes
    // decoding it; a cached file answers at once.
    FMOD_RESULT load(const std::string& path, std::shared_ptr<const SoundData>& out);
    // Queues the file for decoding on the cache's thread and returns at once. A file that
    // can't be decoded there is forgotten: its load decodes it again and reports why.
    FMOD_RESULT prefetch(const std::string& path);

private:
    // One entry per file, however the name reaches it.
    static FMOD_RESULT keyOf(const std::string& path, std::string& key);
    static FMOD_RESULT decode(const std::string& path, std::shared_ptr<const SoundData>& out);
    void decodeQueued();

    std::mutex mutex_;
    std::condition_variable queued_, decoded_;
    std::map<std::string, std::shared_ptr<const SoundData>> byPath_;  // empty: being decoded ahead
    std::deque<std::string> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
