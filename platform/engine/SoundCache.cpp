#include "SoundCache.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace engine {

namespace {

using File = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

uint32_t bigEndian(const unsigned char* b, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
    return v;
}
uint32_t littleEndian(const unsigned char* b, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
}

// The frames an AIFF or WAV header declares, 0 for other kinds or when it has no such
// chunk. libsndfile counts only the frames the file holds, so a file cut short looks whole
// to it; this is how the cut shows.
uint64_t headerFrames(int fd) {
    unsigned char head[12];
    if (pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) return 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    if (!aiff && !wav) return 0;
    uint32_t blockAlign = 0;
    off_t at = 12;
    // A few dozen chunks at most come before the sound's own in any file made for playing.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[8 + 14];
        const ssize_t got = pread(fd, chunk, sizeof chunk, at);
        if (got < 8) return 0;
        const uint32_t size = aiff ? bigEndian(chunk + 4, 4) : littleEndian(chunk + 4, 4);
        if (aiff && std::memcmp(chunk, "COMM", 4) == 0 && got >= 8 + 6) return bigEndian(chunk + 10, 4);
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0 && got >= 8 + 14) blockAlign = littleEndian(chunk + 20, 2);
        if (wav && std::memcmp(chunk, "data", 4) == 0) return blockAlign ? size / blockAlign : 0;
        at += 8 + off_t(size) + (size & 1);  // chunks are padded to an even length
    }
    return 0;
}

// Only a regular file is read, and its open cannot block: a FIFO or a device under a
// loop's name would otherwise hold the decoder, and every load waiting for it, for good.
File openSound(const std::string& path, SF_INFO& info, uint64_t& declared, char* why, size_t whySize) {
    File none(nullptr, sf_close);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::snprintf(why, whySize, "%s", std::strerror(errno));
        return none;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::snprintf(why, whySize, "%s", S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
        close(fd);
        return none;
    }
    declared = headerFrames(fd);
    File file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE), sf_close);  // closes fd, also when it fails
    if (!file) {
        std::snprintf(why, whySize, "%s", st.st_size == 0 ? "the file is empty" : sf_strerror(nullptr));
        return none;
    }
    const int kept = std::min(info.channels, 2);
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        std::snprintf(why, whySize, "its header gives %d channels at %d Hz and %lld frames", info.channels,
                      info.samplerate, static_cast<long long>(info.frames));
        return none;
    }
    if (uint64_t(info.frames) * uint64_t(kept) * sizeof(float) > SoundCache::kMaxDecodedBytes) {
        std::snprintf(why, whySize, "its header gives %lld frames, more than the %llu MiB a sound may take decoded",
                      static_cast<long long>(info.frames),
                      static_cast<unsigned long long>(SoundCache::kMaxDecodedBytes >> 20));
        return none;
    }
    return file;
}

}  // namespace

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

FMOD_RESULT SoundCache::load(const std::string& path, std::chrono::milliseconds wait,
                             std::shared_ptr<const SoundData>& out, std::string& key) {
    if (FMOD_RESULT result = keyOf(path, key); result != FMOD_OK) {
        std::fprintf(stdout, "sound engine: cannot load \"%s\": %s\n", path.c_str(), std::strerror(errno));
        std::fflush(stdout);
        return result;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    std::unique_lock<std::mutex> lock(mutex_);
    auto entry = byPath_.find(key);
    if (entry == byPath_.end()) {
        if (!queue(key)) return FMOD_ERR_MEMORY;
        entry = byPath_.find(key);
    }
    // Not even a wait of no time: it would let the worker in for a moment.
    if (wait.count() > 0)
        decoded_.wait_until(lock, until, [&] { return entry->second.result != FMOD_ERR_NOTREADY; });
    return answer(entry, out, stdout);
}

FMOD_RESULT SoundCache::poll(const std::string& key, std::shared_ptr<const SoundData>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto entry = byPath_.find(key);
    return entry == byPath_.end() ? FMOD_ERR_FILE_NOTFOUND : answer(entry, out, stderr);
}

FMOD_RESULT SoundCache::answer(std::map<std::string, Entry>::iterator entry, std::shared_ptr<const SoundData>& out,
                               std::FILE* said) {
    Entry& e = entry->second;
    const FMOD_RESULT result = e.result;
    if (result == FMOD_ERR_NOTREADY) return result;
    if (result != FMOD_OK) {
        std::fprintf(said, "sound engine: cannot load \"%s\": %s\n", entry->first.c_str(), e.why);
        std::fflush(said);
        byPath_.erase(entry);  // said once; a later load tries the file again
        return result;
    }
    if (!e.said && e.data->frames < e.declared) {
        const double rate = e.data->sampleRate;
        std::fprintf(stdout,
                     "sound engine: \"%s\" is cut short: it holds %u of the %llu frames its header gives "
                     "(%.2f s of %.2f s); it plays as far as it goes\n",
                     entry->first.c_str(), e.data->frames, static_cast<unsigned long long>(e.declared),
                     e.data->frames / rate, double(e.declared) / rate);
        std::fflush(stdout);
        e.said = true;
    }
    out = e.data;
    return FMOD_OK;
}

FMOD_RESULT SoundCache::prefetch(const std::string& path) {
    std::string key;
    if (FMOD_RESULT result = keyOf(path, key); result != FMOD_OK) return result;
    std::lock_guard<std::mutex> lock(mutex_);
    if (byPath_.count(key)) return FMOD_OK;  // cached, or on its way
    return queue(key) ? FMOD_OK : FMOD_ERR_MEMORY;
}

bool SoundCache::queue(const std::string& key) {
    // A file queued without an entry is decoded and dropped; one with an entry is always
    // queued, so that a load never waits for a decode that will not come.
    try {
        if (!worker_.joinable()) worker_ = std::thread(&SoundCache::decodeQueued, this);
        queue_.push_back(key);
        byPath_.emplace(key, Entry());
    } catch (const std::exception&) {
        return false;
    }
    queued_.notify_one();
    return true;
}

unsigned SoundCache::declaredFrames(const std::string& key) {
    SF_INFO info{};
    uint64_t declared = 0;
    char why[240];
    return openSound(key, info, declared, why, sizeof why) ? unsigned(info.frames) : 0;
}

void SoundCache::decodeQueued() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        const std::string key = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Entry made;
        made.result = decode(key, made);
        lock.lock();
        // The worker must not allocate here (nothing could report it): the entry waits.
        const auto entry = byPath_.find(key);
        if (entry != byPath_.end() && entry->second.result == FMOD_ERR_NOTREADY) entry->second = std::move(made);
        decoded_.notify_all();
    }
}

FMOD_RESULT SoundCache::decode(const std::string& path, Entry& into) try {
    SF_INFO info{};
    File file = openSound(path, info, into.declared, into.why, sizeof into.why);
    if (!file) return FMOD_ERR_FORMAT;
    auto made = std::make_shared<SoundData>();
    SoundData& data = *made;
    const int fileChannels = info.channels;
    data.channels = fileChannels >= 2 ? 2 : 1;
    data.sampleRate = info.samplerate;
    // Room for what the header gives, taken up only as the samples come: a header that
    // claims more than the file holds costs no more than the file.
    data.samples.reserve(static_cast<size_t>(info.frames) * data.channels);

    // Read in blocks so that a file of many channels needs only one block of them.
    const sf_count_t block = 4096;
    std::vector<float> buffer(static_cast<size_t>(block) * fileChannels);
    sf_count_t done = 0;
    while (done < info.frames) {
        sf_count_t got = sf_readf_float(file.get(), buffer.data(), std::min(block, info.frames - done));
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f)
            for (int c = 0; c < data.channels; ++c) {
                // A float file may hold NaN, infinity or numbers far beyond full scale, which
                // would overload the filters and hold the limiter down for seconds: the mixer
                // gets full scale at most, what any fixed-point file holds.
                float v = buffer[f * fileChannels + c];
                data.samples.push_back(std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f);
            }
        done += got;
    }
    data.frames = static_cast<uint32_t>(done);
    if (done < info.frames) data.samples.shrink_to_fit();
    into.data = std::move(made);
    return FMOD_OK;
} catch (const std::exception&) {  // a length no memory holds
    std::snprintf(into.why, sizeof into.why, "no memory for its samples");
    return FMOD_ERR_MEMORY;
}

}  // namespace engine
