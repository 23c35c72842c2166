#include "ofxOscReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include <oscpack/osc/OscReceivedElements.h>

#include "ofLog.h"

namespace {

// A UDP datagram over IPv4 carries at most 65507 bytes; one buffer holds any of them whole.
constexpr size_t kDatagramBuffer = 65536;
// Room for bursts of tracker frames while the listener is busy decoding.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
// Trackers nest one bundle at most; deeper nesting is only ever an attack on the stack.
constexpr int kMaxBundleDepth = 16;

// The checks below accept exactly the layouts on which oscpack's parser stays inside the
// packet; oscpack 1.1.0 itself reads past the end of a short blob argument, and compares a
// bundle's header as a C string.
struct Reader {
    const char* why = nullptr;

    bool fail(const char* reason) {
        why = reason;
        return false;
    }

    static uint32_t be32(const char* p) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | uint32_t(u[3]);
    }

    // oscpack's string rule: an empty string takes four bytes; otherwise the string ends at
    // the first NUL that closes a four-byte word. Null when the packet ends first.
    static const char* endOfString(const char* p, const char* end) {
        if (end - p < 4) return nullptr;
        if (p[0] == '\0') return p + 4;
        for (p += 3; p < end; p += 4)
            if (*p == '\0') return p + 1;
        return nullptr;
    }

    bool checkPacket(const char* p, size_t size, int depth) {
        if (size == 0 || size % 4 != 0) return fail("size is not a positive multiple of four");
        if (p[0] == '#') return checkBundle(p, size, depth);
        return checkMessage(p, p + size);
    }

    bool checkBundle(const char* p, size_t size, int depth) {
        if (depth >= kMaxBundleDepth) return fail("bundles nested too deep");
        if (size < 16 || std::memcmp(p, "#bundle", 8) != 0) return fail("bad bundle header");
        size_t at = 16;  // "#bundle\0" and the time tag
        // Sizes are multiples of four, so every element starts with a whole size word.
        while (size - at >= 4) {
            uint32_t n = be32(p + at);
            at += 4;
            if (n == 0 || n > size - at) return fail("bundle element size out of range");
            if (!checkPacket(p + at, n, depth + 1)) return false;
            at += n;
        }
        return true;
    }

    bool checkMessage(const char* p, const char* end) {
        const char* tags = endOfString(p, end);
        if (!tags) return fail("address not terminated");
        if (tags == end) return true;  // no type tags: a message without arguments
        if (*tags != ',') return fail("type tags missing");
        const char* arg = endOfString(tags, end);
        if (!arg) return fail("type tags not terminated");
        int arrayLevel = 0;
        for (const char* t = tags + 1; *t != '\0'; ++t) {
            size_t need = 0;
            switch (*t) {
                case 'T':
                case 'F':
                case 'N':
                case 'I': break;
                case '[': ++arrayLevel; break;
                case ']':
                    if (--arrayLevel < 0) return fail("array closed before it was opened");
                    break;
                case 'i':
                case 'f':
                case 'c':
                case 'r':
                case 'm': need = 4; break;
                case 'h':
                case 't':
                case 'd': need = 8; break;
                case 's':
                case 'S':
                    arg = endOfString(arg, end);
                    if (!arg) return fail("string argument not terminated");
                    break;
                case 'b': {
                    if (end - arg < 4) return fail("blob size cut short");
                    uint32_t n = be32(arg);
                    arg += 4;
                    size_t padded = (size_t(n) + 3) & ~size_t(3);
                    if (padded > size_t(end - arg)) return fail("blob larger than the message");
                    arg += padded;
                    break;
                }
                default: return fail("unknown type tag");
            }
            if (need > size_t(end - arg)) return fail("arguments exceed the message");
            arg += need;
        }
        if (arrayLevel != 0) return fail("array not closed");
        return true;
    }
};

void addArguments(const osc::ReceivedMessage& in, ofxOscMessage& out, ofLogThrottle& otherType) {
    for (auto a = in.ArgumentsBegin(); a != in.ArgumentsEnd(); ++a) {
        if (a->IsInt32())
            out.addIntArg(a->AsInt32Unchecked());
        else if (a->IsFloat())
            out.addFloatArg(a->AsFloatUnchecked());
        else if (a->IsString())
            out.addStringArg(a->AsStringUnchecked());
        else
            otherType.log("message argument is not int, float, or string");
    }
}

// Elements in the order they stand, nested bundles included (depth already checked). A
// packet and a bundle element offer the same two readings.
template <class Element>
void unpack(const Element& element, std::vector<ofxOscMessage>& out, ofLogThrottle& otherType) {
    if (element.IsBundle()) {
        osc::ReceivedBundle bundle(element);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) unpack(*e, out, otherType);
        return;
    }
    osc::ReceivedMessage message(element);
    out.emplace_back();
    out.back().setAddress(message.AddressPattern());
    addArguments(message, out.back(), otherType);
}

}  // namespace

ofxOscReceiver::~ofxOscReceiver() { shutdown(); }

void ofxOscReceiver::setup(int port) {
    shutdown();
    socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        ofLog(OF_LOG_ERROR, "ofxOscReceiver: unable to create udp socket: %s", std::strerror(errno));
        return;
    }
    // The system caps SO_RCVBUF; a privileged process may go past the cap.
    int want = kReceiveBufferBytes;
    setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
    int got = 0;
    socklen_t gotSize = sizeof got;
    if (getsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &got, &gotSize) == 0 && got < want)
        setsockopt(socketFd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(uint16_t(port));
    socklen_t addressSize = sizeof address;
    if (port < 0 || port > 65535 || bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0) {
        ofLog(OF_LOG_ERROR, "ofxOscReceiver: unable to bind udp socket to port %d: %s", port,
              port < 0 || port > 65535 ? "no such port" : std::strerror(errno));
        close(socketFd);
        socketFd = -1;
        return;
    }
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ofLog(OF_LOG_ERROR, "ofxOscReceiver: unable to start listening: %s", std::strerror(errno));
        close(socketFd);
        socketFd = -1;
        return;
    }
    boundPort = ntohs(address.sin_port);
    listener = std::thread(&ofxOscReceiver::listen, this);
}

void ofxOscReceiver::shutdown() {
    if (listener.joinable()) {
        // The counter stays readable until the loop sees it, however late the loop starts.
        uint64_t one = 1;
        while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        listener.join();
    }
    malformed.sayHeldBack(true);
    otherType.sayHeldBack(true);
    queueFull.sayHeldBack(true);
    queueTaking.sayHeldBack(true);
    if (wakeFd >= 0) close(wakeFd);
    if (socketFd >= 0) close(socketFd);
    wakeFd = socketFd = -1;
    boundPort = 0;
}

void ofxOscReceiver::listen() {
    std::vector<char> buffer(kDatagramBuffer);
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            ofLog(OF_LOG_ERROR, "ofxOscReceiver: listening stopped: %s", std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        // Drain what has arrived, then look at the wake-up again.
        for (;;) {
            ssize_t n = recv(socketFd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;  // EAGAIN, or an error report that the read has now cleared
            }
            decodeDatagram(buffer.data(), size_t(n));
        }
    }
}

void ofxOscReceiver::dropped(size_t size, const char* why) {
    malformed.log("ofxOscReceiver: dropped a datagram of %zu bytes that is not well-formed OSC: %s", size, why);
}

bool ofxOscReceiver::decodeDatagram(const char* data, size_t size) {
    Reader reader;
    if (!reader.checkPacket(data, size, 0)) {
        dropped(size, reader.why);
        return false;
    }
    std::vector<ofxOscMessage> messages;
    try {
        unpack(osc::ReceivedPacket(data, size), messages, otherType);
    } catch (const std::exception& e) {
        // The checks above should leave nothing for oscpack to reject; stay alive if it does.
        dropped(size, e.what());
        return false;
    }
    size_t waiting = 0;
    bool queued = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        queued = queue.size() + messages.size() <= kMaxQueuedMessages;
        if (queued)
            for (auto& m : messages) queue.push_back(std::move(m));
        waiting = queue.size();
    }
    // Logged outside the lock, so the main thread never waits on the log for its messages.
    // A sender that keeps the queue at its bound fills it again every frame: the pair of
    // lines is said at most once a second, and the datagrams dropped meanwhile are counted
    // into the next count that is said.
    if (!queued) {
        if (droppedWhileFull++ == 0)
            queueFull.log("ofxOscReceiver: %zu messages wait unread; datagrams are dropped until they are taken",
                          waiting);
        return false;
    }
    malformed.sayHeldBack();
    otherType.sayHeldBack();
    queueFull.sayHeldBack();
    queueTaking.sayHeldBack();
    if (droppedWhileFull > 0) {
        droppedUnsaid += droppedWhileFull;
        droppedWhileFull = 0;
        if (queueTaking.log("ofxOscReceiver: dropped %zu datagrams while the queue was full", droppedUnsaid))
            droppedUnsaid = 0;
    }
    return true;
}

bool ofxOscReceiver::hasWaitingMessages() {
    std::lock_guard<std::mutex> hold(lock);
    return !queue.empty();
}

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
    std::lock_guard<std::mutex> hold(lock);
    if (queue.empty()) return false;
    *message = std::move(queue.front());
    queue.pop_front();
    return true;
}
