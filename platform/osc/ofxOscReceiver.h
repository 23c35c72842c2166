#pragma once
// Receives OSC over UDP on a listener thread of its own and queues the decoded messages
// under one mutex; the main thread takes them out.
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "ofLogThrottle.h"
#include "ofxOscMessage.h"

class ofxOscReceiver {
public:
    // The most messages that wait unread: many seconds of a tracker's frames, while a
    // sender faster than the frames cannot make the queue grow without end.
    static constexpr size_t kMaxQueuedMessages = 8192;

    ofxOscReceiver() = default;
    // Stops the listener loop and waits for the thread before the socket and the lock go.
    ~ofxOscReceiver();
    ofxOscReceiver(const ofxOscReceiver&) = delete;
    ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

    // Listens on the port on every local IPv4 address (port 0: one the system picks). A port
    // that cannot be bound is logged ("unable to bind udp socket") and leaves the receiver idle.
    void setup(int port);
    // The port listened on; 0 while not listening.
    int getPort() const { return boundPort; }

    bool hasWaitingMessages();
    // Moves the oldest queued message into message; false on an empty queue.
    bool getNextMessage(ofxOscMessage* message);

    // Decodes one datagram and queues its messages in order, nested bundles included. A
    // datagram that is not well-formed OSC is dropped whole with a warning, and an argument
    // of another type than int32, float32 and string is left out with one; each at most once
    // a second (a sender of nothing else would fill the log), those in between counted in a
    // line of their own a second later, or at shutdown. The answer says whether it was queued. A datagram whose
    // messages do not fit in the queue is dropped whole too: one warning when the queue fills up, one with the count
    // when it takes datagrams again, each at most once a second too. The listener thread calls this for every datagram.
    bool decodeDatagram(const char* data, size_t size);

private:
    void shutdown();
    void listen();
    void dropped(size_t size, const char* why);

    int socketFd = -1;
    int wakeFd = -1;  // written once to break the listener loop, even before it has started
    int boundPort = 0;
    std::thread listener;
    std::mutex lock;
    std::deque<ofxOscMessage> queue;
    size_t droppedWhileFull = 0;  // the decoding thread's own count
    size_t droppedUnsaid = 0;     // dropped while full, in counts held back by the throttle
    ofLogThrottle queueFull{OF_LOG_WARNING, "ofxOscReceiver: the queue filled up %zu more times"};
    ofLogThrottle queueTaking{OF_LOG_WARNING, "ofxOscReceiver: the queue took datagrams again %zu more times"};
    ofLogThrottle malformed{OF_LOG_WARNING, "ofxOscReceiver: dropped %zu more datagrams that are not well-formed OSC"};
    ofLogThrottle otherType{OF_LOG_WARNING, "%zu more message arguments were not int, float, or string"};
};
