#pragma once
// A TUIO 1 tracker's 2Dcur frames, byte for byte as the reference trackers send them: one
// bundle per frame ("source", "alive" with every live id, the "set" messages, "fseq"). A
// frame that does not fit in one datagram goes out as several bundles, each led by the
// frame's whole "alive" again, the earlier ones closed by "fseq" -1 and the last by the
// frame's number.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>

namespace tuioTracker {

using Datagram = std::vector<char>;

// A UDP payload that crosses a 1500-byte Ethernet link unfragmented: a tracker on another
// computer of the stage's network.
constexpr size_t kLanDatagram = 1472;

struct Cursor {
    int32_t id;
    float x, y;
    float xSpeed = 0, ySpeed = 0;
};

// One OSC message on its own, ready to be an element of a bundle.
class Message {
public:
    explicit Message(const char* command) : out(buffer, sizeof buffer) {
        out << osc::BeginMessage("/tuio/2Dcur") << command;
    }
    template <class T>
    Message& add(T v) {
        out << v;
        return *this;
    }
    std::vector<char> bytes() {
        out << osc::EndMessage;
        return std::vector<char>(out.Data(), out.Data() + out.Size());
    }

private:
    char buffer[8192];  // an "alive" of 2000 ids
    osc::OutboundPacketStream out;
};

inline void appendBigEndian(Datagram& d, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) d.push_back(char((v >> shift) & 0xff));
}

inline void appendElement(Datagram& bundle, const std::vector<char>& element) {
    appendBigEndian(bundle, uint32_t(element.size()));
    bundle.insert(bundle.end(), element.begin(), element.end());
}

// The datagrams of one frame, in sending order. Every cursor in the list is alive and set.
inline std::vector<Datagram> frame(const std::vector<Cursor>& cursors, int32_t fseq,
                                   size_t maxDatagram = kLanDatagram) {
    const std::vector<char> source = Message("source").add("kitchen-load@127.0.0.1").bytes();
    const std::vector<char> end = Message("fseq").add(fseq).bytes();
    const std::vector<char> more = Message("fseq").add(int32_t(-1)).bytes();
    Message aliveMessage("alive");
    for (const Cursor& c : cursors) aliveMessage.add(c.id);
    const std::vector<char> alive = aliveMessage.bytes();

    auto start = [&] {
        static const char header[16] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
        Datagram d(header, header + sizeof header);
        appendElement(d, source);
        appendElement(d, alive);
        return d;
    };
    std::vector<Datagram> out;
    Datagram d = start();
    for (const Cursor& c : cursors) {
        const std::vector<char> set =
            Message("set").add(c.id).add(c.x).add(c.y).add(c.xSpeed).add(c.ySpeed).add(0.0f).bytes();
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

}  // namespace tuioTracker
