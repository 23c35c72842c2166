#include "SoundCache.h"

#include <sndfile.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace engine {

SoundCache::~SoundCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    if (worker_.joinable()) worker_.join();
}

FMOD_RESULT SoundCache::keyOf(const std::string& path, std::string& key) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return errno == ENOENT || errno == ENOTDIR ? FMOD_ERR_FILE_NOTFOUND : FMOD_ERR_FORMAT;
    key = real;
    free(real);
    return FMOD_OK;
}

FMOD_RESULT SoundCache::load(const std::string& path, std::shared_ptr<const SoundData>& out) {
    std::string key;
    if (FMOD_RESULT result = keyOf(path, key); result != FMOD_OK) return result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto found = byPath_.find(key);
            if (found == byPath_.end()) break;
            if (found->second) {
                out = found->second;
                return FMOD_OK;
            }
            decoded_.wait(lock);  // being decoded ahead: wait rather than decode it twice
        }
    }
    std::shared_ptr<const SoundData> data;
    if (FMOD_RESULT result = decode(key, data); result != FMOD_OK) return result;
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        byPath_[key] = data;
    } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
    }
    out = std::move(data);
    return FMOD_OK;
}

FMOD_RESULT SoundCache::prefetch(const std::string& path) {
    std::string key;
    if (FMOD_RESULT result = keyOf(path, key); result != FMOD_OK) return result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (byPath_.count(key)) return FMOD_OK;  // cached, or on its way
        // Whatever fails here leaves the file for its load to decode: a file queued without
        // an entry is decoded and dropped, one with an entry is always queued.
        try {
            if (!worker_.joinable()) worker_ = std::thread(&SoundCache::decodeQueued, this);
            queue_.push_back(key);
            byPath_.emplace(key, nullptr);
        } catch (const std::exception&) {
            return FMOD_ERR_MEMORY;
        }
    }
    queued_.notify_one();
    return FMOD_OK;
}

void SoundCache::decodeQueued() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        const std::string key = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        std::shared_ptr<const SoundData> data;
        const FMOD_RESULT result = decode(key, data);
        lock.lock();
        // Only its own waiting entry: the worker must not allocate (nothing here could report
        // it), and an entry a load filled meanwhile stays, since the mixer may read it.
        const auto entry = byPath_.find(key);
        if (entry != byPath_.end() && !entry->second) {
            if (result == FMOD_OK) {
                entry->second = std::move(data);
            } else {
                byPath_.erase(entry);
            }
        }
        decoded_.notify_all();
    }
}

FMOD_RESULT SoundCache::decode(const std::string& path, std::shared_ptr<const SoundData>& out) try {
    auto made = std::make_shared<SoundData>();
    SoundData& data = *made;
    SF_INFO info{};
    // Closed however the decode ends, also when memory runs out half way.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) return FMOD_ERR_FORMAT;
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > UINT32_MAX) return FMOD_ERR_FORMAT;
    const int fileChannels = info.channels;
    data.channels = fileChannels >= 2 ? 2 : 1;
    data.sampleRate = info.samplerate;
    data.samples.resize(static_cast<size_t>(info.frames) * data.channels);

    // Read in blocks so that a file of many channels needs only one block of them.
    const sf_count_t block = 4096;
    std::vector<float> buffer(static_cast<size_t>(block) * fileChannels);
    sf_count_t done = 0;
    while (done < info.frames) {
        sf_count_t got = sf_readf_float(file.get(), buffer.data(), block);
        if (got <= 0) break;
        if (done + got > info.frames) got = info.frames - done;
        float* to = data.samples.data() + done * data.channels;
        for (sf_count_t f = 0; f < got; ++f)
            for (int c = 0; c < data.channels; ++c) {
                // A float file may hold NaN, infinity or numbers far beyond full scale, which
                // would overload the filters and hold the limiter down for seconds: the mixer
                // gets full scale at most, what any fixed-point file holds.
                float v = buffer[f * fileChannels + c];
                to[f * data.channels + c] = std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
            }
        done += got;
    }
    // A truncated file plays what could be read.
    data.frames = static_cast<uint32_t>(done);
    data.samples.resize(static_cast<size_t>(done) * data.channels);
    out = std::move(made);
    return FMOD_OK;
} catch (const std::exception&) {  // a length no memory holds
    return FMOD_ERR_MEMORY;
}

}  // namespace engine
