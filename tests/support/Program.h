#pragma once
// A program run as a child process for tests: the instrument or one of the test programs,
// under a display of its own, its standard output and error in one log file (or its standard
// output apart, for a program that tells on it what it did).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kitchenRun {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline void pause(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Root reads and writes whatever the permission bits say; so that an unreadable file or a
// read-only folder is one for the program, a test run as root runs it as this user.
constexpr uid_t kUnprivilegedId = 65534;  // nobody

class Program {
public:
    struct Options {
        std::map<std::string, std::string> env;  // an empty value unsets the variable
        bool unprivileged = false;               // as nobody when the test runs as root
        fs::path out;                            // when set, standard output goes here, apart from the log
    };

    Program(const fs::path& executable, const std::string& display, const fs::path& log, const Options& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running();
    // Waits for the program to end by itself; true for a clean exit (status 0) in time.
    bool waitForExit(double seconds);
    // SIGTERM, the way the toolkit leaves cleanly; true for a clean exit in time.
    bool stop(double seconds);
    // How the program ended, for failure messages.
    std::string ending() const;

    // The log as it stands.
    std::string output() const;
    // The log's lines; while the program runs, only the lines it has ended.
    std::vector<std::string> lines() const;
    // The lines of its standard output (of the log when it has none apart).
    std::vector<std::string> printed() const;
    // Waits until a line of its standard output satisfies want, or gives up after seconds.
    template <class Want>
    bool waitFor(Want want, double seconds) {
        const Clock::time_point giveUp =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < giveUp) {
            for (const std::string& line : printed())
                if (want(line)) return true;
            pause(0.02);
        }
        return false;
    }
    size_t count(const std::string& text) const;
    // The end of the log, for failure messages; a line said many times in a row (a
    // warning every frame) is shown once with its count.
    std::string tail(size_t bytes = 4000) const;
    // Resident memory in kB, from /proc; 0 once the program is gone.
    long residentKb() const;
    // Holds the program's main thread (its frame loop) still for `seconds` while its other
    // threads (the audio output's among them) run on, as a frame held up by a busy machine;
    // false when it cannot be held.
    bool stallMainThread(double seconds);

    pid_t pid = -1;
    fs::path log, out;

private:
    std::vector<std::string> linesOf(const fs::path& file) const;

    bool ended = false;
    int status = 0;
};

}  // namespace kitchenRun
