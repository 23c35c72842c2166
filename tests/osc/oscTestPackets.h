#pragma once
// OSC datagrams for tests, built with oscpack's writer, and a UDP sender on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>

namespace oscTest {

using Datagram = std::vector<char>;

// A packet writer with room for the largest datagram.
struct Writer {
    std::vector<char> buffer = std::vector<char>(70000);
    osc::OutboundPacketStream out{buffer.data(), buffer.size()};

    // Exactly the bytes written, in a buffer of their own size (overreads show under valgrind).
    Datagram datagram() const { return Datagram(out.Data(), out.Data() + out.Size()); }
};

// One TUIO 2Dcur frame as trackers send it: a bundle of "alive", the "set" messages, "fseq".
struct Cursor {
    int32_t id;
    float x, y;
    float xSpeed = 0, ySpeed = 0;
};

inline Datagram tuioFrame(std::initializer_list<int32_t> alive, std::initializer_list<Cursor> set, int32_t fseq = 1) {
    Writer w;
    w.out << osc::BeginBundleImmediate;
    w.out << osc::BeginMessage("/tuio/2Dcur") << "alive";
    for (int32_t id : alive) w.out << id;
    w.out << osc::EndMessage;
    for (const Cursor& c : set)
        w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << c.id << c.x << c.y << c.xSpeed << c.ySpeed << 0.0f
              << osc::EndMessage;
    w.out << osc::BeginMessage("/tuio/2Dcur") << "fseq" << fseq << osc::EndMessage;
    w.out << osc::EndBundle;
    return w.datagram();
}

// Raw bytes from a literal, for hand-made (often broken) datagrams.
template <size_t N>
Datagram bytes(const char (&literal)[N]) {
    return Datagram(literal, literal + N - 1);
}

inline void appendBigEndian(Datagram& d, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) d.push_back(char((v >> shift) & 0xff));
}

// Sends datagrams to 127.0.0.1:port from a socket of its own.
class Sender {
public:
    explicit Sender(int port) : fd(socket(AF_INET, SOCK_DGRAM, 0)) {
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Sender() { close(fd); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    bool send(const Datagram& d) const {
        return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               ssize_t(d.size());
    }

private:
    int fd;
    sockaddr_in to{};
};

}  // namespace oscTest
