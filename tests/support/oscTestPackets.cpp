/*
 * Builds TUIO 2Dcur packets as raw OSC bytes for tests. Message writes one message through an
 * oscpack output stream into its own buffer. The frame builders join messages into bundles, each
 * element preceded by its big-endian length. tuioFrame makes one bundle of alive, set and fseq
 * messages, while trackerFrame spreads many cursors over datagrams of bounded size. Sender sends
 * datagrams to a UDP port on the loopback address.
 */
#include "oscTestPackets.h"

#include <unistd.h>

namespace oscTest {

namespace {

// One OSC message on its own, ready to be an element of a bundle.
class Message {
public:
    explicit Message(const char* command) : out(buffer, sizeof buffer) {
        // Every message has the address /tuio/2Dcur, and its first argument names the command.
        out << osc::BeginMessage("/tuio/2Dcur") << command;
    }
    template <class T>
    Message& add(T v) {
        out << v;
        return *this;
    }
    // bytes ends the message, so it is called after the last add.
    Datagram bytes() {
        out << osc::EndMessage;
        return Datagram(out.Data(), out.Data() + out.Size());
    }

private:
    char buffer[8192];  // an "alive" of 2000 ids
    osc::OutboundPacketStream out;
};

Datagram aliveOf(const std::vector<int32_t>& ids) {
    Message alive("alive");
    for (int32_t id : ids) alive.add(id);
    return alive.bytes();
}

Datagram setOf(const Cursor& c) {
    // The arguments are id, position, velocity, and 0 for the motion acceleration.
    return Message("set").add(c.id).add(c.x).add(c.y).add(c.xSpeed).add(c.ySpeed).add(0.0f).bytes();
}

Datagram bundleHeader() {
    static const char header[16] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return Datagram(header, header + sizeof header);
}

void appendElement(Datagram& bundle, const Datagram& element) {
    // The length prefix counts only the element's own bytes.
    appendBigEndian(bundle, uint32_t(element.size()));
    bundle.insert(bundle.end(), element.begin(), element.end());
}

}  // namespace

void appendBigEndian(Datagram& d, uint32_t v) {
    // The most significant byte goes first: 300 becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) d.push_back(char((v >> shift) & 0xff));
}

std::vector<int32_t> idsOf(const std::vector<Cursor>& cursors) {
    std::vector<int32_t> ids;
    for (const Cursor& c : cursors) ids.push_back(c.id);
    return ids;
}

Datagram tuioFrame(const std::vector<int32_t>& alive, const std::vector<Cursor>& set, int32_t fseq) {
    Datagram d = bundleHeader();
    appendElement(d, aliveOf(alive));
    for (const Cursor& c : set) appendElement(d, setOf(c));
    appendElement(d, Message("fseq").add(fseq).bytes());
    return d;
}

std::vector<Datagram> trackerFrame(const std::vector<Cursor>& cursors, int32_t fseq, size_t maxDatagram) {
    // Every datagram repeats the source and the full alive list, so each one stands on its own.
    const Datagram source = Message("source").add("kitchen-load@127.0.0.1").bytes();
    const Datagram end = Message("fseq").add(fseq).bytes();
    // An fseq of -1 ends every datagram but the last, which carries the frame's real number.
    const Datagram more = Message("fseq").add(int32_t(-1)).bytes();
    const Datagram alive = aliveOf(idsOf(cursors));

    auto start = [&] {
        Datagram d = bundleHeader();
        appendElement(d, source);
        appendElement(d, alive);
        return d;
    };
    std::vector<Datagram> out;
    Datagram d = start();
    for (const Cursor& c : cursors) {
        const Datagram set = setOf(c);
        // The check reserves room for the set with its 4-byte prefix and for the closing fseq with
        // its prefix. Because -1 and fseq are both int32, that room also fits the "more" message.
        if (d.size() + 4 + set.size() + 4 + end.size() > maxDatagram) {
            appendElement(d, more);
            out.push_back(std::move(d));
            d = start();
        }
        appendElement(d, set);
    }
    appendElement(d, end);
    out.push_back(std::move(d));
    return out;
}

Sender::Sender(int port) : fd(socket(AF_INET, SOCK_DGRAM, 0)) {
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

Sender::~Sender() { close(fd); }

bool Sender::send(const Datagram& d) const {
    // Only a send of the whole datagram counts as success.
    return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == ssize_t(d.size());
}

}  // namespace oscTest
