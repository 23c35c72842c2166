#pragma once
// The real program run as a performer runs it, for tests: a folder of its own (the executable
// beside its data folder, into which a test puts its faults) and the program as a child
// process with its log. Each test brings its own X server (XvfbSession) and the performer's
// hands (Performer).
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kitchenRun {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Root reads and writes whatever the permission bits say; so that an unreadable file or a
// read-only folder is one for the program, a test run as root runs it as this user.
constexpr uid_t kUnprivilegedId = 65534;  // nobody

// A copy of the program and its data folder in a temporary folder of its own, taken away
// at the end. The program finds its data folder beside itself, wherever it stands.
class Folder {
public:
    Folder(const fs::path& executable, const fs::path& dataFolder, const std::string& name)
        : root(fs::temp_directory_path() / ("kitchen-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root);
        exe = root / "kitchen";
        data = root / "data";
        fs::copy_file(executable, exe);
        fs::copy(dataFolder, data, fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().rfind("screenshot_", 0) == 0) fs::remove(entry.path());
    }
    ~Folder() {
        if (keep) return;
        // Faults may have taken the permissions away; give them back so the folder can go.
        std::error_code ignored;
        for (const fs::path& p : {root, data}) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // What a file of the data folder can be instead of itself.
    enum Fault { Missing, Unreadable, NotItsKind, Empty };

    void spoil(const std::string& relative, Fault fault) {
        const fs::path p = data / relative;
        switch (fault) {
        case Missing: fs::remove(p); break;
        case Unreadable: fs::permissions(p, fs::perms::none); break;
        case NotItsKind: std::ofstream(p, std::ios::trunc) << "a shopping list: eggs, flour, milk\n"; break;
        case Empty: std::ofstream(p, std::ios::trunc); break;
        }
    }

    // The program runs as nobody when the test runs as root: the folder must be its own.
    void handOver() const {
        if (geteuid() != 0) return;
        if (lchown(root.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) return;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0) return;
    }

    std::vector<fs::path> screenshots() const {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (auto it = fs::directory_iterator(data, ignored); it != fs::directory_iterator(); it.increment(ignored))
            if (it->path().filename().string().rfind("screenshot_", 0) == 0) found.push_back(it->path());
        return found;
    }

    fs::path root, exe, data;
    bool keep = false;  // left behind for a look after a failure
};

// A UDP socket bound to the port on every local address, as the program binds it; -1 when
// another holds the port.
inline int bindUdpPort(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Waits until no other program holds the TUIO port (other runs on the same machine), for at
// most the given time; true when it is free.
inline bool waitForTuioPort(double seconds, int port = 3333) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
    for (;;) {
        const int fd = bindUdpPort(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (Clock::now() > giveUp) return false;
        pause(0.2);
    }
}

// The program as a child process; its standard output and error both go to one log file.
class Program {
public:
    struct Options {
        std::map<std::string, std::string> env;  // an empty value unsets the variable
        bool unprivileged = false;                // as nobody when the test runs as root
    };

    Program(const fs::path& executable, const std::string& display, const fs::path& log_, const Options& options)
        : log(log_) {
        pid = fork();
        if (pid != 0) return;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", log.parent_path().c_str(), 1);  // the GL driver's cache goes somewhere writable
        for (const auto& [name, value] : options.env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // One file description for both, so that neither writes over the other's lines.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
        close(fd);
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0))
            _exit(125);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ~Program() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() {
        if (ended) return false;
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) != pid) return true;
        ended = true;
        status = s;
        return false;
    }

    // Waits for the program to end by itself; true for a clean exit (status 0) in time.
    bool waitForExit(double seconds) {
        const Clock::time_point giveUp =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (running() && Clock::now() < giveUp) pause(0.05);
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // How the program ended, for failure messages.
    std::string ending() const {
        if (!ended) return "still running";
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }

    std::string output() const {
        std::ifstream in(log);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(output());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
        return n;
    }
    // The end of the log, for failure messages; a line said many times in a row (a
    // warning every frame) is shown once with its count.
    std::string tail(size_t bytes = 4000) const {
        std::string all;
        const std::vector<std::string> said = lines();
        for (size_t i = 0; i < said.size();) {
            size_t same = i + 1;
            while (same < said.size() && said[same] == said[i]) ++same;
            all += said[i] + (same - i > 1 ? "  (" + std::to_string(same - i) + " times)\n" : "\n");
            i = same;
        }
        return all.size() <= bytes ? all : "..." + all.substr(all.size() - bytes);
    }

    // Resident memory in kB, from /proc; 0 once the program is gone.
    long residentKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }

    pid_t pid = -1;
    fs::path log;

private:
    bool ended = false;
    int status = 0;
};

}  // namespace kitchenRun
