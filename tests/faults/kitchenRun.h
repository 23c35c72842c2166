#pragma once
// The real program run as a performer runs it, for tests: a folder of its own (the executable
// beside its data folder, into which a test puts its faults), the program as a child process
// with its log, and the performer's hands through xdotool. Each test brings its own X server
// (XvfbSession).
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// Waits until no other program holds the TUIO port (other runs on the same machine), for at
// most the given time; true when it is free.
inline bool waitForTuioPort(double seconds, int port = 3333) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
    for (;;) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return true;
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

// The performer's hands: one xdotool run per gesture, in window pixels.
class Performer {
public:
    explicit Performer(std::string display_) : display(std::move(display_)) {}

    bool findWindow() {
        std::string out;
        if (!run("search --sync --name '^kitchen$'", &out)) return false;
        std::istringstream ids(out);
        ids >> window;
        return !window.empty();
    }
    bool click(int x, int y) { return run(moveTo(x, y) + " mousedown 1 sleep 0.05 mouseup 1"); }
    bool click(std::pair<int, int> p) { return click(p.first, p.second); }
    // Press at the first point, move through every point in small steps, release at the last.
    bool drag(const std::vector<std::pair<int, int>>& points) {
        std::string command = moveTo(points[0].first, points[0].second) + " mousedown 1 sleep 0.05";
        for (size_t i = 1; i < points.size(); ++i) {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 12));
            for (int s = 1; s <= steps; ++s)
                command += " " + moveTo(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps) + " sleep 0.01";
        }
        return run(command + " sleep 0.05 mouseup 1");
    }
    bool key(const std::string& name, int times = 1) {
        return run(moveTo(512, 384) + " key --repeat " + std::to_string(times) + " --delay 4 " + name);
    }
    bool resize(int w, int h) {
        return run("windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h));
    }
    // With no window manager to iconify it, a minimised window is an unmapped one: the
    // request is sent, and the unmapping done by hand.
    bool minimise() { return run("windowminimize " + window) && run("windowunmap --sync " + window); }
    bool restore() { return run("windowmap --sync " + window) && run("windowmove " + window + " 0 0"); }

    // The menu as the kitchen lays it out in a 1024 × 768 window: the root at the bottom
    // centre, the three kinds on the first ring, each kind's loops on the second.
    static constexpr int kinds = 3;
    static std::pair<int, int> kindAt(int kind) { return ringPoint(225, kind + 1, kinds); }
    static int loopsOf(int kind) { return kind == 2 ? 5 : 4; }
    static std::pair<int, int> loopAt(int kind, int loop) { return ringPoint(375, loop + 1, loopsOf(kind)); }

    // Opens the menu and the loop's kind, and drags a copy of the loop to the point.
    bool dropLoop(int kind, int loop, std::pair<int, int> to) {
        const auto k = kindAt(kind);
        const auto l = loopAt(kind, loop);
        if (!click(512, 700)) return false;
        pause(0.15);
        if (!click(k.first, k.second)) return false;
        pause(0.15);
        const std::pair<int, int> halfway{(l.first + to.first) / 2, (l.second + to.second) / 2};
        return drag({l, halfway, to});
    }

    const std::string& windowId() const { return window; }

private:
    static std::pair<int, int> ringPoint(double distance, int i, int count) {
        const double angle = i * 3.141592653589793 / (count + 1);
        return {int(std::lround(512 + distance * std::cos(angle))), int(std::lround(768 - distance * std::sin(angle)))};
    }
    std::string moveTo(int x, int y) const {
        return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
    }
    bool run(const std::string& args, std::string* out = nullptr) {
        const std::string command = "DISPLAY=" + display + " timeout 60 xdotool " + args + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return false;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            if (out) *out += buffer;
        return pclose(pipe) == 0;
    }

    std::string display;
    std::string window;
};

}  // namespace kitchenRun
