/*
 * Runs a private PulseAudio server as a child process and keeps its pid. The constructor first
 * kills a server an earlier run left in the same folder, rebuilds the folder with config files and
 * a startup script, then starts the server; `ready` is set once its unix socket accepts a
 * connection. kill, restart and hold signal the child directly, and the destructor asks it to end
 * before killing it. log and underruns read the log file that each start writes to.
 */
#include "PulseServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Program.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// A process that is gone, or a zombie that no longer holds anything.
bool gone(pid_t pid) {
    // The command name in /proc stat sits in parentheses and may itself hold spaces or ')', so the
    // state field is found after the last ')'; an unreadable file gives an empty string, counted
    // as gone.
    const std::string stat = contents("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || stat.compare(end + 1, 3, " Z ") == 0;
}

}  // namespace

PulseServer::PulseServer(const fs::path& folder_)
    : folder(fs::absolute(folder_)),
      home(folder / "home"),
      runtime(folder / "runtime"),
      socket(runtime / "native"),
      script(folder / "server.pa"),
      pidFile(folder / "server.pid") {
    // Must come before remove_all, since it reads the pid file inside the folder.
    killLeftover();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(home / ".config" / "pulse");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // A path too long for sun_path could not be connected to, so no server starts and `ready`
    // stays false.
    if (socket.native().size() >= sizeof(sockaddr_un::sun_path)) return;

    // The server's settings and the clients' replace the system's: only these hold.
    write(home / ".config" / "pulse" / "daemon.conf", "default-sample-rate = " + std::to_string(kRate) + "\n");
    write(home / ".config" / "pulse" / "client.conf", "autospawn = no\n");
    // ALSA's default device is the server, as the pulse plugin makes it on a desktop.
    write(home / ".asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    // Float samples throughout, so that the monitor holds the mix as it was sent, quiet
    // tails included.
    write(script, std::string("load-module module-null-sink sink_name=") + kSink + " rate=" + std::to_string(kRate) +
                      " channels=2 format=float32le\n" +
                      "load-module module-native-protocol-unix socket=" + socket.string() + " auth-anonymous=1\n");

    start(false);
}

bool PulseServer::start(bool again) {
    pid = fork();
    if (pid == 0) {
        // Dies with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string logFile = (folder / "server.log").string();
        // A server started again adds to the first one's log.
        if (!freopen(logFile.c_str(), again ? "a" : "w", stderr) || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(126);
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
               "--disallow-module-loading", "--log-target=stderr", "--log-level=debug", "-F", script.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return false;
    // Lets a later run's killLeftover find this server if the test dies before the destructor
    // runs.
    write(pidFile, std::to_string(pid) + "\n");
    ready = waitUntilListening(10.0);
    return ready;
}

void PulseServer::kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    ready = false;
    std::error_code ignored;
    // The socket file outlives a SIGKILLed server; removing it leaves the path free for the next
    // start.
    fs::remove(socket, ignored);
}

bool PulseServer::restart() {
    kill();
    return start(true);
}

void PulseServer::hold(bool held) {
    if (pid > 0) ::kill(pid, held ? SIGSTOP : SIGCONT);
}

PulseServer::~PulseServer() {
    if (pid <= 0) return;
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    // SIGCONT went first because a server stopped by hold(true) would not act on SIGTERM; this
    // waits up to 60 × 0.05 s = 3 s.
    for (int i = 0; i < 60; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        kitchenRun::pause(0.05);
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove(pidFile, ignored);
}

std::map<std::string, std::string> PulseServer::environment() const {
    return {
        {"HOME", home.string()}, {"XDG_RUNTIME_DIR", runtime.string()}, {"PULSE_SERVER", "unix:" + socket.string()}};
}

std::string PulseServer::log() const { return contents(folder / "server.log"); }

size_t PulseServer::underruns() const {
    const std::string said = log();
    size_t count = 0;
    // Searching from at + 1 counts each mention once, whichever case its first letter has.
    for (size_t at = said.find("nderrun of '"); at != std::string::npos; at = said.find("nderrun of '", at + 1))
        ++count;
    return count;
}

// Only the server this folder started: a process whose command line names our script.
void PulseServer::killLeftover() const {
    // A missing or empty pid file parses to 0, so nothing is killed; checking the command line for
    // the script keeps a reused pid belonging to another process alive.
    const pid_t old = std::atoi(contents(pidFile).c_str());
    if (old <= 0 || contents("/proc/" + std::to_string(old) + "/cmdline").find(script.string()) == std::string::npos)
        return;
    ::kill(old, SIGKILL);
    // The old server is not this process's child, so it cannot be reaped; this polls up to 100 ×
    // 0.02 s = 2 s, and a zombie counts as gone.
    for (int i = 0; i < 100 && !gone(old); ++i) kitchenRun::pause(0.02);
}

bool PulseServer::waitUntilListening(double seconds) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most sun_path − 1 bytes, so the zeroed address stays terminated.
    socket.native().copy(address.sun_path, sizeof address.sun_path - 1);
    // 10 s gives 200 tries, 50 ms apart; a server that has exited ends the wait at once with
    // false.
    for (int i = 0; i < int(seconds * 20); ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool listening = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) close(fd);
        if (listening) return true;
        kitchenRun::pause(0.05);
    }
    return false;
}
