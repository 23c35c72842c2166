#pragma once
// Decoded sounds by file, so that a file loaded again is not decoded again. Entries live
// until the cache goes: the mixer reads their samples without any count or lock, and the
// engine stops the audio thread before it drops the cache. Every file is decoded on the
// cache's own thread, ahead of its first load when it is prefetched; a load waits for it
// only up to a bound, so that a file slow to decode holds no caller for longer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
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
    // The most a file's samples may take once decoded (4-byte samples, at most two channels
    // kept): a header is believed up to this, and a file that claims more is refused.
    static constexpr uint64_t kMaxDecodedBytes = uint64_t(64) << 20;

    SoundCache() = default;
    // Waits for the file being decoded, if any; the others queued are dropped.
    ~SoundCache();
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    // The decoded file (AIFF, WAV, anything libsndfile reads), mono or stereo (channels past
    // the second are dropped). Waits up to `wait` for its decoding; a cached file answers at
    // once. FMOD_ERR_NOTREADY when it is still being decoded: `key` names it for poll. Why
    // it failed is said on standard output, where warnings go (its caller says the error);
    // a file cut short is said there too, and plays as far as it goes.
    FMOD_RESULT load(const std::string& path, std::chrono::milliseconds wait, std::shared_ptr<const SoundData>& out,
                     std::string& key);
    // What became of a file that load left decoding; never waits. A failure, which no
    // caller reports then, is said on standard error.
    FMOD_RESULT poll(const std::string& key, std::shared_ptr<const SoundData>& out);
    // Queues the file for decoding on the cache's thread and returns at once. A file that
    // can't be decoded is reported by its load, which then tries it again.
    FMOD_RESULT prefetch(const std::string& path);
    // The length in PCM samples that the file holds by its header, 0 for a file that
    // cannot be loaded. Reads the header only.
    static unsigned declaredFrames(const std::string& key);

private:
    struct Entry {
        std::shared_ptr<const SoundData> data;
        FMOD_RESULT result = FMOD_ERR_NOTREADY;  // FMOD_ERR_NOTREADY while queued or decoding
        uint64_t declared = 0;                   // frames the header gives
        bool said = false;                       // a cut-short file has been said
        char why[240] = "";                      // the failure's reason, filled on the cache's thread
    };

    // One entry per file, however the name reaches it.
    static FMOD_RESULT keyOf(const std::string& path, std::string& key);
    static FMOD_RESULT decode(const std::string& path, Entry& into);
    // Queues a file without an entry; false when no thread or memory could be had.
    bool queue(const std::string& key);
    // The answer for a decoded or failed entry; a failure is said on `said`.
    FMOD_RESULT answer(std::map<std::string, Entry>::iterator entry, std::shared_ptr<const SoundData>& out,
                       std::FILE* said);
    void decodeQueued();

    std::mutex mutex_;
    std::condition_variable queued_, decoded_;
    std::map<std::string, Entry> byPath_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
