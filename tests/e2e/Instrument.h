#pragma once
// The instrument as a child process under a display of its own, its mix going to a WAV file
// and what it prints to a log.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

class Instrument {
public:
    Instrument(const std::string& display, const std::string& wav, const std::string& log) {
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("KITCHEN_AUDIO_OUTPUT", ("wav:" + wav).c_str(), 1);
            // One file description for both, so that neither writes over the other's lines.
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
            execl(KITCHEN_EXECUTABLE, KITCHEN_EXECUTABLE, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    ~Instrument() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Waits for the process to end by itself; false after the time-out or a failed exit.
    bool waitForExit(int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    pid_t pid = -1;

private:
    bool exited = false;
};
