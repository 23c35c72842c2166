/*
 * Starts a program in a forked child. The child sets its display, home and extra environment,
 * sends standard error and output to the log (or output to a file apart), optionally drops to the
 * unprivileged id, and then execs. The parent follows the child through pid, ended and status:
 * running reaps it without blocking and keeps its wait status, which waitForExit, stop and ending
 * read. The log readers reread the files on every call. The destructor kills and reaps a child not
 * yet seen to end.
 */
#include "Program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kitchenRun {

namespace {

// Each run starts from an empty file, and O_APPEND puts every write at the file's current end.
int openForWriting(const fs::path& file) { return open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644); }

}  // namespace

Program::Program(const fs::path& executable, const std::string& display, const fs::path& log_, const Options& options)
    : log(log_), out(options.out) {
    pid = fork();
    // In the parent, a failed fork leaves pid at -1, which running and the destructor treat as no
    // program.
    if (pid != 0) return;
    setenv("DISPLAY", display.c_str(), 1);
    // The GL driver's cache goes somewhere writable.
    setenv("HOME", fs::absolute(log).parent_path().c_str(), 1);
    for (const auto& [name, value] : options.env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    // One file description for both, so that neither writes over the other's lines.
    const int fd = openForWriting(log);
    // The codes 126 for a redirection failure, 125 for a privilege drop and 127 for exec reach the
    // test through ending().
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    const int outFd = out.empty() ? fd : openForWriting(out);
    if (outFd < 0 || dup2(outFd, STDOUT_FILENO) < 0) _exit(126);
    close(fd);
    if (outFd != fd) close(outFd);
    // Groups go before the gid and the gid before the uid, because after setuid the process may no
    // longer change them.
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0))
        _exit(125);
    execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

Program::~Program() {
    if (pid > 0 && !ended) {
        // waitpid after SIGKILL reaps the child so no zombie remains.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool Program::running() {
    if (ended) return false;
    int s = 0;
    // waitpid returns 0 while the child lives, so this reports running exactly when a child was
    // started.
    if (pid <= 0 || waitpid(pid, &s, WNOHANG) != pid) return pid > 0;
    ended = true;
    status = s;
    return false;
}

bool Program::waitForExit(double seconds) {
    const Clock::time_point giveUp =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (running() && Clock::now() < giveUp) pause(0.02);
    // A child killed by a signal, or still running at the deadline, gives false.
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Program::stop(double seconds) {
    if (running()) kill(pid, SIGTERM);
    return waitForExit(seconds);
}

std::string Program::ending() const {
    if (!ended) return "still running";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

std::string Program::output() const {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> Program::linesOf(const fs::path& file) const {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::string> found;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) found.push_back(line);
    // A line still being written is not a line yet.
    if (!ended && !text.empty() && text.back() != '\n') found.pop_back();
    return found;
}

std::vector<std::string> Program::lines() const { return linesOf(log); }

std::vector<std::string> Program::printed() const { return linesOf(out.empty() ? log : out); }

size_t Program::count(const std::string& text) const {
    size_t n = 0;
    // Lines are counted, not occurrences: a line holding the text twice adds 1.
    for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
    return n;
}

std::string Program::tail(size_t bytes) const {
    std::string all;
    const std::vector<std::string> said = lines();
    // Runs of equal lines collapse: a, a, a, b gives "a  (3 times)" and then "b".
    for (size_t i = 0; i < said.size();) {
        size_t same = i + 1;
        while (same < said.size() && said[same] == said[i]) ++same;
        all += said[i] + (same - i > 1 ? "  (" + std::to_string(same - i) + " times)\n" : "\n");
        i = same;
    }
    // The cut keeps the last `bytes` characters and may start mid-line.
    return all.size() <= bytes ? all : "..." + all.substr(all.size() - bytes);
}

bool Program::stallMainThread(double seconds) {
    // The main thread's id is the process's. A seized thread stops alone at the interrupt.
    if (pid <= 0 || ended || ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) return false;
    int status = 0;
    // The interrupt stop must be reported by waitpid before the thread counts as held.
    const bool held = ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 && waitpid(pid, &status, __WALL) == pid;
    if (held) pause(seconds);
    // Detaching always happens, so the program resumes even when the interrupt failed.
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return held && WIFSTOPPED(status);
}

long Program::residentKb() const {
    // Once the child is reaped its /proc entry is gone, the read finds nothing and the result is
    // 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace kitchenRun
