// Real datagrams over loopback. Receivers listen on a port the system picks, so tests can
// run side by side and beside a running program on 3333.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oscTestPackets.h"
#include "ofxOscReceiver.h"

using namespace oscTest;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Waits (bounded) until count messages have arrived.
std::vector<ofxOscMessage> receive(ofxOscReceiver& r, size_t count) {
    std::vector<ofxOscMessage> out;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < count && std::chrono::steady_clock::now() < giveUp) {
        ofxOscMessage m;
        if (r.getNextMessage(&m))
            out.push_back(m);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

Datagram numbered(int32_t n) {
    Writer w;
    w.out << osc::BeginMessage("/n") << n << osc::EndMessage;
    return w.datagram();
}

}  // namespace

TEST(ofxOscReceiverSocket, ReceivesDatagramsInOrder) {
    ofxOscReceiver r;
    r.setup(0);
    ASSERT_GT(r.getPort(), 0);
    Sender s(r.getPort());
    const int count = 500;  // a burst far beyond one frame's worth, sent without pause
    for (int i = 0; i < count; ++i) ASSERT_TRUE(s.send(numbered(i)));
    auto got = receive(r, count);
    ASSERT_EQ(got.size(), size_t(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(got[size_t(i)].getArgAsInt32(0), i);
}

TEST(ofxOscReceiverSocket, DecodesTheLargestDatagramWhole) {
    // About 60 KiB, far past the 4 KiB that oscpack's own listening socket takes in.
    Writer w;
    w.out << osc::BeginMessage("/big");
    const int ints = 12280;
    for (int i = 0; i < ints; ++i) w.out << int32_t(i);
    w.out << osc::EndMessage;
    ASSERT_GT(w.out.Size(), 60000u);
    ASSERT_LE(w.out.Size(), 65507u);
    ofxOscReceiver r;
    r.setup(0);
    Sender s(r.getPort());
    ASSERT_TRUE(s.send(w.datagram()));
    auto got = receive(r, 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].getNumArgs(), ints);
    EXPECT_EQ(got[0].getArgAsInt32(ints - 1), ints - 1);
}

TEST(ofxOscReceiverSocket, KeepsListeningAfterBrokenDatagrams) {
    ofxOscReceiver r;
    r.setup(0);
    Sender s(r.getPort());
    CaptureStdout();
    ASSERT_TRUE(s.send(bytes("/a\0\0,b\0\0\0\0\0\x10")));
    ASSERT_TRUE(s.send(bytes("#bundle\0\0\0\0\0\0\0\0\1\x7f\xff\xff\xfc")));
    ASSERT_TRUE(s.send({}));
    ASSERT_TRUE(s.send(numbered(42)));
    auto got = receive(r, 1);
    std::string out = GetCapturedStdout();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].getArgAsInt32(0), 42);
    EXPECT_NE(out.find("not well-formed OSC"), std::string::npos);
}

TEST(ofxOscReceiverSocket, ReportsAPortInUseAndStaysIdle) {
    ofxOscReceiver first;
    first.setup(0);
    ASSERT_GT(first.getPort(), 0);
    ofxOscReceiver second;
    CaptureStderr();
    second.setup(first.getPort());
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("unable to bind udp socket"), std::string::npos) << err;
    EXPECT_NE(err.find(std::to_string(first.getPort())), std::string::npos) << err;
    EXPECT_EQ(second.getPort(), 0);
    EXPECT_FALSE(second.hasWaitingMessages());
}

TEST(ofxOscReceiverSocket, StopsRightAfterStarting) {
    // The wake-up is written before the loop may have begun to wait; none may be lost.
    for (int i = 0; i < 300; ++i) {
        ofxOscReceiver r;
        r.setup(0);
    }
    ofxOscReceiver again;
    again.setup(0);
    again.setup(0);  // a second setup stops the first listener before it starts the next
    EXPECT_GT(again.getPort(), 0);
}

TEST(ofxOscReceiverSocket, StopsWithMessagesStillQueued) {
    auto r = std::make_unique<ofxOscReceiver>();
    r->setup(0);
    const int port = r->getPort();
    Sender s(port);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(s.send(numbered(i))) << "datagram " << i;
    ASSERT_EQ(receive(*r, 1).size(), 1u);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!r->hasWaitingMessages() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(r->hasWaitingMessages()) << "nothing left in the queue to stop with";
    r.reset();
    // Stopped and closed: the port is free for another receiver.
    ofxOscReceiver next;
    next.setup(port);
    EXPECT_EQ(next.getPort(), port);
}
