#pragma once
// A sound card's stream, as a DeviceOutput supervises it. Every call comes from the
// output's supervisor thread, and any may block for as long as the device or its sound
// server does (a stopped server); none is ever made on the main thread.
#include <cstdint>

namespace engine {

// What the stream's own thread calls for each block it plays.
class DeviceSink {
public:
    virtual ~DeviceSink() = default;
    // frames stereo frames to fill, interleaved. now: the steady nanosecond of the call;
    // heardAt: when the device says the block will be heard, on the same clock, less the
    // stream's usual latency (now when it says nothing); ranDry: the device played silence
    // since the last block because none came in time.
    virtual void deviceBlock(float* out, unsigned frames, int64_t now, int64_t heardAt, bool ranDry) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Opens a stream on the default device at rate Hz (0: the device's own) and starts it,
    // calling sink from a thread of its own. The rate it plays at, or 0 when there is no
    // device or it cannot be opened.
    virtual int open(int rate, DeviceSink& sink) = 0;
    // The frames of each block the stream asks for.
    virtual unsigned blockFrames() const = 0;
    // False once the open stream has stopped or failed by itself.
    virtual bool active() = 0;
    // Stops and closes the stream; sink is not called afterwards.
    virtual void close() = 0;
};

}  // namespace engine
