#pragma once
// The mix played through an audio device that may fail, stall or go away, with the silent
// output standing in whenever it does, so the mix and the beat go on. A supervisor thread
// of its own opens the device (the main thread never waits on it beyond kOpenWait), hands
// it the mix once it plays, makes the device's thread real-time, watches the stream and,
// once the stream stops, fails or
// stops calling back for kQuietLimit, hands the mix to the silent output, closes the device
// and opens it again with growing pauses between attempts. Exactly one thread renders the
// mix at a time: the device's callback renders only through a gate that the supervisor
// opens after it has stopped the silent output and closes before it starts it; a callback
// that finds it closed plays silence, and never waits. stop() waits for the supervisor at
// most kCloseWait: a device call that does not return leaves the supervisor behind,
// holding only what it shares with the callback, never the mixer.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "AudioDevice.h"
#include "AudioOutput.h"

namespace engine {

class DeviceOutput : public AudioOutput {
public:
    using Say = std::function<void(const std::string& line)>;
    // Probing takes 0.1-0.3 s, and 3 s under a sanitizer; a stopped server holds it for good.
    static constexpr std::chrono::milliseconds kOpenWait{5000};
    static constexpr std::chrono::milliseconds kCloseWait{2000};
    static constexpr std::chrono::milliseconds kQuietLimit{300};
    static constexpr std::chrono::milliseconds kStartLimit{3000};
    static constexpr std::chrono::milliseconds kFirstRetry{50};
    static constexpr std::chrono::milliseconds kLongestRetry{1000};
    // The audio thread's real-time priority: below the sound server's own threads'.
    static constexpr int kPriority = 4;

    // say: where the output's lines go (standard error unless given).
    explicit DeviceOutput(std::unique_ptr<AudioDevice> device, Say say = {});
    ~DeviceOutput() override;

    // The device's rate; the silent output's when the device did not answer in time (it
    // is then opened at that rate once it does); 0 when there is no device.
    int open() override;
    bool start(Mixer& mixer) override;
    void stop() override;
    // Says the dropouts, at most one line a second.
    void update() override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    int64_t saidDropoutsAt_ = 0;
};

}  // namespace engine
