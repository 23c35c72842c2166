#include "SoundCache.h"

#include <sndfile.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

namespace engine {

FMOD_RESULT SoundCache::load(const std::string& path, std::shared_ptr<const SoundData>& out) {
    // One entry per file, however the name reaches it.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return errno == ENOENT || errno == ENOTDIR ? FMOD_ERR_FILE_NOTFOUND : FMOD_ERR_FORMAT;
    std::string key = real;
    free(real);

    auto found = byPath_.find(key);
    if (found != byPath_.end()) {
        out = found->second;
        return FMOD_OK;
    }
    try {
        auto data = std::make_shared<SoundData>();
        FMOD_RESULT result = decode(key, *data);
        if (result != FMOD_OK) return result;
        byPath_[key] = data;
        out = data;
        return FMOD_OK;
    } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
    }
}

FMOD_RESULT SoundCache::decode(const std::string& path, SoundData& data) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return FMOD_ERR_FORMAT;
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > UINT32_MAX) {
        sf_close(file);
        return FMOD_ERR_FORMAT;
    }
    const int fileChannels = info.channels;
    data.channels = fileChannels >= 2 ? 2 : 1;
    data.sampleRate = info.samplerate;
    data.samples.resize(static_cast<size_t>(info.frames) * data.channels);

    // Read in blocks so that a file of many channels needs only one block of them.
    const sf_count_t block = 4096;
    std::vector<float> buffer(static_cast<size_t>(block) * fileChannels);
    sf_count_t done = 0;
    while (done < info.frames) {
        sf_count_t got = sf_readf_float(file, buffer.data(), block);
        if (got <= 0) break;
        if (done + got > info.frames) got = info.frames - done;
        float* to = data.samples.data() + done * data.channels;
        for (sf_count_t f = 0; f < got; ++f)
            for (int c = 0; c < data.channels; ++c) {
                // A float file may hold NaN or infinity; the filters must never see one.
                float v = buffer[f * fileChannels + c];
                to[f * data.channels + c] = std::isfinite(v) ? v : 0.0f;
            }
        done += got;
    }
    sf_close(file);
    // A truncated file plays what could be read.
    data.frames = static_cast<uint32_t>(done);
    data.samples.resize(static_cast<size_t>(done) * data.channels);
    return FMOD_OK;
}

}  // namespace engine
