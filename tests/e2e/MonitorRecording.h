#pragma once
// What a PulseServer's sink plays, recorded from its monitor by parec: 32-bit float stereo
// at the sink's rate, raw, so that the file can be read while it grows.
#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "AudioBuffer.h"
#include "PulseServer.h"

class MonitorRecording {
public:
    MonitorRecording(const PulseServer& server, const std::filesystem::path& file);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Ends the recording; true when parec ended cleanly.
    bool stop();
    // The recording as it stands.
    audioanalysis::AudioBuffer read() const;

    bool recording = false;  // the monitor's samples are arriving
    std::filesystem::path file;

private:
    pid_t pid = -1;
};
