#include "XvfbSession.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Two servers started at the same moment can race for one display; the loser exits, so try
// a few times.
XvfbSession::XvfbSession() {
    for (int attempt = 0; attempt < 3 && display.empty(); ++attempt) start();
}

XvfbSession::~XvfbSession() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

void XvfbSession::start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes the number and the newline separately, and dies when the pipe is
    // gone before the newline: read up to it.
    std::string number;
    char c = 0;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
        display = ":" + number;
    } else if (pid > 0) {
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}
