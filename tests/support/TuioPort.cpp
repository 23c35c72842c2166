/*
 * Checks the TUIO UDP port by binding it. bindUdpPort returns a bound socket or -1.
 * waitForTuioPort binds and at once closes, again and again, until a bind succeeds or its time
 * runs out.
 */
#include "TuioPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "Program.h"

namespace kitchenRun {

int bindUdpPort(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // bind fails while another socket holds the port.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

bool waitForTuioPort(double seconds, int port) {
    const Clock::time_point giveUp =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        const int fd = bindUdpPort(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        // The deadline is checked after each attempt, so even zero seconds tries once; retries
        // come 200 ms apart.
        if (Clock::now() > giveUp) return false;
        pause(0.2);
    }
}

}  // namespace kitchenRun
