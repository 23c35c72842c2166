#pragma once
// OSC datagrams for tests: hand-made ones, TUIO 1 2Dcur frames (a bundle of "alive", the
// "set" messages, "fseq"), and a tracker's frames byte for byte as the reference trackers
// send them; a UDP sender on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>

namespace oscTest {

using Datagram = std::vector<char>;

// A UDP payload that crosses a 1500-byte Ethernet link unfragmented: a tracker on another
// computer of the stage's network.
constexpr size_t kLanDatagram = 1472;

// A packet writer with room for the largest datagram.
struct Writer {
    std::vector<char> buffer = std::vector<char>(70000);
    osc::OutboundPacketStream out{buffer.data(), buffer.size()};

    // Exactly the bytes written, in a buffer of their own size (overreads show under valgrind).
    Datagram datagram() const { return Datagram(out.Data(), out.Data() + out.Size()); }
};

struct Cursor {
    int32_t id;
    float x, y;
    float xSpeed = 0, ySpeed = 0;
};

// One TUIO frame in one bundle, without a "source"; `alive` may differ from the cursors set.
Datagram tuioFrame(const std::vector<int32_t>& alive, const std::vector<Cursor>& set, int32_t fseq = 1);

// A tracker's frame, in sending order: one bundle ("source", "alive" with every live id, the
// "set" messages, "fseq"); a frame that does not fit in one datagram goes out as several
// bundles, each led by the frame's whole "alive" again, the earlier ones closed by "fseq" -1
// and the last by the frame's number. Every cursor in the list is alive and set.
std::vector<Datagram> trackerFrame(const std::vector<Cursor>& cursors, int32_t fseq, size_t maxDatagram = kLanDatagram);

// The ids of the cursors, as an "alive" lists them.
std::vector<int32_t> idsOf(const std::vector<Cursor>& cursors);

// Raw bytes from a literal, for hand-made (often broken) datagrams.
template <size_t N>
Datagram bytes(const char (&literal)[N]) {
    return Datagram(literal, literal + N - 1);
}

void appendBigEndian(Datagram& d, uint32_t v);

// Sends datagrams to 127.0.0.1:port from a socket of its own.
class Sender {
public:
    explicit Sender(int port);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    bool send(const Datagram& d) const;

private:
    int fd;
    sockaddr_in to{};
};

}  // namespace oscTest
