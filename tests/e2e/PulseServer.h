#pragma once
// A PulseAudio server of the test's own, in a folder of its own: its own home and runtime
// folder, one null sink at 48 kHz and the native protocol on a socket in that folder, and
// nothing else (no autospawn, no system configuration). ALSA's default device in that home
// is the server, so a program run with `environment()` plays into the sink, as on a desktop
// whose sound goes through PulseAudio.
//
// The server goes with the test whatever happens: the destructor stops it, the kernel kills
// it when the test process dies, and a server left over in the same folder (a test killed
// before it got that far) is killed before a new one starts.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

class PulseServer {
public:
    static constexpr int kRate = 48000;
    static constexpr const char* kSink = "kitchen";
    // The null sink renders its first two seconds at once as it starts: a stream that comes
    // in meanwhile, whichever client's, is heard once they have played.
    static constexpr double kFirstBlockSeconds = 2.0;

    explicit PulseServer(const std::filesystem::path& folder);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The server killed (SIGKILL), as a crash ends it, and started again in the same folder;
    // true once the new one accepts clients.
    void kill();
    bool restart();
    // The server stopped (SIGSTOP) or let go on (SIGCONT), as a debugger or a frozen
    // session holds it.
    void hold(bool held);

    // HOME, XDG_RUNTIME_DIR and PULSE_SERVER for a client of this server.
    std::map<std::string, std::string> environment() const;
    // What the server said, for failure messages.
    std::string log() const;
    // How often the server found a client's stream run dry (its log at debug level says so).
    size_t underruns() const;

    bool ready = false;  // the server accepts clients
    std::filesystem::path folder;

private:
    bool start(bool again);
    void killLeftover() const;
    bool waitUntilListening(double seconds);

    std::filesystem::path home, runtime, socket, script, pidFile;
    pid_t pid = -1;
};
