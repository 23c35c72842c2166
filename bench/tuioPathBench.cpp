// The TUIO path, in messages a second: the receiver taking a tracker's frames from real UDP
// on loopback (socket, decode, queue, and the main thread taking them out), its decoding on
// its own, and the handler turning queued messages into touch events. A frame of 20 moving
// cursors is 23 messages; 60 such frames a second make 1 380, a burst of 200 cursors about
// 13 000 in its one frame.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ofxMirelHandler.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"
#include "oscTestPackets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* name, double value, const char* unit) { std::printf("bench %s %.0f %s\n", name, value, unit); }

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<oscTest::Cursor> cursors(int count, int frame) {
    std::vector<oscTest::Cursor> out;
    for (int i = 0; i < count; ++i)
        out.push_back({i + 1, float(i % 20) / 20 + 0.001f * float(frame % 10), float(i / 20) / 10, 0.1f, 0});
    return out;
}

size_t messagesIn(const std::vector<oscTest::Datagram>& frame) {
    ofxOscReceiver r;
    for (const auto& d : frame) r.decodeDatagram(d.data(), d.size());
    size_t n = 0;
    ofxOscMessage m;
    while (r.getNextMessage(&m)) ++n;
    return n;
}

// The tracker sends as fast as the receiver keeps up, never more than a socket buffer's
// worth ahead, so that nothing is lost and the rate is the receiver's.
double receiverOverUdp() {
    ofxOscReceiver receiver;
    receiver.setup(0);
    const oscTest::Datagram frame = oscTest::trackerFrame(cursors(20, 0), 1).front();
    const size_t perDatagram = messagesIn({frame});
    std::atomic<size_t> taken{0};
    std::atomic<bool> stop{false};
    std::thread tracker([&] {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(receiver.getPort()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size_t sent = 0;
        while (!stop) {
            if ((sent - taken / perDatagram) >= 64) {
                std::this_thread::yield();
                continue;
            }
            if (sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++sent;
        }
        close(fd);
    });
    ofxOscMessage m;
    const Clock::time_point start = Clock::now();
    while (seconds(start) < 1.0)
        if (receiver.getNextMessage(&m)) ++taken;
    const double rate = double(taken) / seconds(start);
    stop = true;
    tracker.join();
    return rate;
}

double receiverDecoding() {
    ofxOscReceiver receiver;
    const oscTest::Datagram frame = oscTest::trackerFrame(cursors(20, 0), 1).front();
    const size_t perDatagram = messagesIn({frame});
    size_t decoded = 0;
    double busy = 0;
    ofxOscMessage m;
    while (busy < 1.0) {
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < 100; ++i) receiver.decodeDatagram(frame.data(), frame.size());
        busy += seconds(t0);
        decoded += 100 * perDatagram;
        while (receiver.getNextMessage(&m)) {
        }
    }
    return double(decoded) / busy;
}

// Whole frames of moving cursors queued as the listener would, then handled by update().
double handler(int cursorCount) {
    ofxMirelHandler h;
    const size_t perFrame = messagesIn(oscTest::trackerFrame(cursors(cursorCount, 0), 1));
    size_t handled = 0;
    double busy = 0;
    for (int frame = 1; busy < 1.0; ++frame) {
        for (int i = 0; i < 10; ++i)
            for (const auto& d : oscTest::trackerFrame(cursors(cursorCount, frame * 10 + i), frame))
                h.receiver.decodeDatagram(d.data(), d.size());
        const Clock::time_point t0 = Clock::now();
        h.update();
        busy += seconds(t0);
        handled += 10 * perFrame;
    }
    return double(handled) / busy;
}

}  // namespace

int main() {
    const struct {
        const char* name;
        double rate;
    } figures[] = {
        {"tuio_receiver_udp_msgs_per_s", receiverOverUdp()},
        {"tuio_receiver_decode_msgs_per_s", receiverDecoding()},
        {"tuio_handler_20_cursors_msgs_per_s", handler(20)},
        {"tuio_handler_200_cursors_msgs_per_s", handler(200)},
    };
    for (const auto& f : figures) {
        report(f.name, f.rate, "msgs/s");
        if (!(f.rate > 0)) {
            std::fprintf(stderr, "tuio_path: no message went through for %s\n", f.name);
            return 1;
        }
    }
    return 0;
}
