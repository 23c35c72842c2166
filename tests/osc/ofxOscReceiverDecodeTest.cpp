// The decode path alone, every datagram in a heap buffer of its exact size: this binary
// also runs under valgrind, which sees reads that leave the buffer inside oscpack too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oscTestPackets.h"
#include "ofUtils.h"
#include "ofxOscReceiver.h"

using namespace oscTest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Takes messages off the receiver in queue order until getNextMessage returns false, reusing one
// message object as the target and pushing a copy of it each time.
std::vector<ofxOscMessage> drain(ofxOscReceiver& r) {
    std::vector<ofxOscMessage> out;
    ofxOscMessage m;
    while (r.getNextMessage(&m)) out.push_back(m);
    return out;
}

// Counts every place needle starts in text, resuming one byte past each hit so that overlapping
// hits count too; with "\n" it counts the lines written, so "a\nb\n" gives 2.
int countLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Wraps one "/deep" message, whose only int is depth, in depth immediate bundles, opening them all
// before it and closing them all after it. Depth 0 gives the bare message; 16 must decode and 17
// must be refused.
Datagram nested(int depth) {
    Writer w;
    for (int i = 0; i < depth; ++i) w.out << osc::BeginBundleImmediate;
    w.out << osc::BeginMessage("/deep") << int32_t(depth) << osc::EndMessage;
    for (int i = 0; i < depth; ++i) w.out << osc::EndBundle;
    return w.datagram();
}

// A TUIO frame whose middle element has a type tag that OSC does not know.
Datagram frameWithBadMiddle() {
    // The bundle holds alive, set for cursor 1, set for cursor 2 and fseq, so the first "set"
    // bytes are cursor 1's first argument. Its type tag string ",sifffff" plus padding fills the
    // 12 bytes just before that argument, so searching from at - 12 finds its comma, and tags[1],
    // the s, becomes the unknown tag x.
    Datagram d = tuioFrame({1, 2}, {{1, 0.1f, 0.2f}, {2, 0.3f, 0.4f}});
    const std::string set = "set";
    auto at = std::search(d.begin(), d.end(), set.begin(), set.end());
    auto tags = std::find(at - 12, at, ',');
    tags[1] = 'x';
    return d;
}

}  // namespace

// A round trip of the three kept types: each argument reads back as written, with no conversion.
TEST(ofxOscReceiverDecode, KeepsIntsFloatsAndStrings) {
    Writer w;
    w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << int32_t(-5) << 0.25f << osc::EndMessage;
    ofxOscReceiver r;
    ASSERT_TRUE(r.decodeDatagram(w.datagram().data(), w.out.Size()));
    auto got = drain(r);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].getAddress(), "/tuio/2Dcur");
    ASSERT_EQ(got[0].getNumArgs(), 3);
    EXPECT_EQ(got[0].getArgAsString(0), "set");
    EXPECT_EQ(got[0].getArgAsInt32(1), -5);
    EXPECT_EQ(got[0].getArgAsFloat(2), 0.25f);
}

// One line for the first argument left out, a count for the rest: a message of 65 000 such
// arguments must not write 65 000 lines.
TEST(ofxOscReceiverDecode, LeavesOutOtherTypesWithOneLineAndACount) {
    // Of the twelve type tags written, only the string "a", the int32 4 and the float inside the
    // array are kept; the other nine are the nine arguments the line and count below stand for.
    const char blob[3] = {1, 2, 3};
    Writer w;
    w.out << osc::BeginMessage("/mix") << int64_t(1) << "a" << 2.0 << true << osc::OscNil << osc::Blob(blob, 3)
          << osc::Symbol("sym") << 'c' << int32_t(4) << osc::BeginArray << 5.0f << osc::EndArray << osc::EndMessage;
    CaptureStdout();
    std::vector<ofxOscMessage> got;
    {
        ofxOscReceiver r;
        // The receiver lives in this block, so it is gone before the capture is read, and anything
        // it writes as it goes is in out.
        ASSERT_TRUE(r.decodeDatagram(w.datagram().data(), w.out.Size()));
        got = drain(r);
    }
    std::string out = GetCapturedStdout();
    // int64, double, true, nil, blob, symbol, char and the two array marks.
    EXPECT_EQ(out,
              "OF: WARNING: message argument is not int, float, or string\n"
              "OF: WARNING: 8 more message arguments were not int, float, or string\n");
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].getNumArgs(), 3);
    EXPECT_EQ(got[0].getArgAsString(0), "a");
    EXPECT_EQ(got[0].getArgAsInt32(1), 4);
    EXPECT_EQ(got[0].getArgAsFloat(2), 5.0f);

    // A hand-made message whose 65 000 T tags carry no argument bytes, so the whole message is the
    // address and the tag string.
    Datagram flags = bytes("/mix\0\0\0\0,");
    flags.insert(flags.end(), 65000, 'T');
    // Pads to a multiple of four with at least one terminator: 8 + 1 + 65000 = 65009 bytes, 65009
    // % 4 = 1, so 3 zero bytes make 65012. A size already a multiple of four gets 4.
    flags.resize(flags.size() + 4 - flags.size() % 4, '\0');
    CaptureStdout();
    {
        ofxOscReceiver r;
        ASSERT_TRUE(r.decodeDatagram(flags.data(), flags.size()));
    }
    out = GetCapturedStdout();
    EXPECT_EQ(out,
              "OF: WARNING: message argument is not int, float, or string\n"
              "OF: WARNING: 64999 more message arguments were not int, float, or string\n");
}

// Bundles /2 and /3 sit inside the outer bundle among plain messages; the queue must follow the
// bytes depth first, not handle each level in turn.
TEST(ofxOscReceiverDecode, UnpacksNestedBundlesInOrder) {
    Writer w;
    w.out << osc::BeginBundleImmediate << osc::BeginMessage("/1") << osc::EndMessage;
    w.out << osc::BeginBundleImmediate << osc::BeginMessage("/2") << osc::EndMessage;
    w.out << osc::BeginBundleImmediate << osc::BeginMessage("/3") << osc::EndMessage << osc::EndBundle;
    w.out << osc::BeginMessage("/4") << osc::EndMessage << osc::EndBundle;
    w.out << osc::BeginMessage("/5") << osc::EndMessage << osc::EndBundle;
    ofxOscReceiver r;
    ASSERT_TRUE(r.decodeDatagram(w.datagram().data(), w.out.Size()));
    std::string order;
    for (auto& m : drain(r)) order += m.getAddress();
    EXPECT_EQ(order, "/1/2/3/4/5");
}

TEST(ofxOscReceiverDecode, AcceptsMessagesWithoutArguments) {
    const Datagram cases[] = {
        bytes("/a\0\0"),                     // no type tags at all
        bytes("/a\0\0,\0\0\0"),              // an empty type tag string
        bytes("#bundle\0\0\0\0\0\0\0\0\1"),  // an empty bundle
        bytes("\0\0\0\0,\0\0\0"),            // an empty address
    };
    // An empty bundle queues nothing at all, so the argument count is checked only for whatever
    // drain returns.
    for (const Datagram& d : cases) {
        ofxOscReceiver r;
        EXPECT_TRUE(r.decodeDatagram(d.data(), d.size()));
        for (auto& m : drain(r)) EXPECT_EQ(m.getNumArgs(), 0);
    }
}

TEST(ofxOscReceiverDecode, DropsBrokenDatagramsWholeWithOneWarning) {
    // The blob claims 0xFFFFFFFF bytes with none following.
    Datagram bigBlob = bytes("/b\0\0,b\0\0");
    appendBigEndian(bigBlob, 0xFFFFFFFFu);
    Datagram longElement = bytes("#bundle\0\0\0\0\0\0\0\0\1");
    // An element claiming 8 bytes when only the 4 of "/a" follow.
    appendBigEndian(longElement, 8);
    longElement.insert(longElement.end(), {'/', 'a', 0, 0});
    Datagram negativeElement = bytes("#bundle\0\0\0\0\0\0\0\0\1");
    // 0xFFFFFFFC read as a signed 32-bit size is -4.
    appendBigEndian(negativeElement, 0xFFFFFFFCu);
    // One bundle deeper than the 16 that NestsSixteenBundlesDeep accepts.
    Datagram tooDeep = nested(17);
    struct Case {
        const char* name;
        Datagram bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a multiple of four", bytes("/a\0\0,i\0\0\0\0\0")},
        {"address not terminated", bytes("/abc")},
        {"type tags missing", bytes("/a\0\0xi\0\0\0\0\0\1")},
        {"type tags not terminated", bytes("/a\0\0,iii")},
        {"unknown type tag", bytes("/a\0\0,x\0\0")},
        {"int cut short", bytes("/a\0\0,i\0\0")},
        {"double cut short", bytes("/a\0\0,d\0\0\0\0\0\0")},
        {"string not terminated", bytes("/a\0\0,s\0\0abcd")},
        {"blob size cut short", bytes("/a\0\0,b\0\0")},
        {"short blob", bytes("/a\0\0,b\0\0\0\0\0\x10")},
        {"huge blob", bigBlob},
        {"array closed first", bytes("/a\0\0,]\0\0")},
        {"array left open", bytes("/a\0\0,[\0\0")},
        {"bad bundle header", bytes("#bundlX\0\0\0\0\0\0\0\0\1")},
        {"bundle header cut short", bytes("#bundle\0\0\0\0\0")},
        {"element longer than the bundle", longElement},
        {"element of negative size", negativeElement},
        {"element of size zero", bytes("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\0")},
        {"element not a multiple of four", bytes("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x02/a\0\0")},
        {"bundles nested too deep", tooDeep},
        {"a bad message in the middle of a frame", frameWithBadMiddle()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy sized to the case exactly, so a read past the end leaves the heap buffer.
        Datagram exact(c.bytes);
        ofxOscReceiver r;
        CaptureStdout();
        EXPECT_FALSE(r.decodeDatagram(exact.data(), exact.size()));
        std::string out = GetCapturedStdout();
        // Each broken datagram gives exactly one line, and it names the problem.
        EXPECT_EQ(countLines(out, "\n"), 1) << out;
        EXPECT_EQ(countLines(out, "not well-formed OSC"), 1) << out;
        // Nothing at all is queued, not even the well-formed messages before a bad one in the same
        // frame.
        EXPECT_FALSE(r.hasWaitingMessages());
    }
}

// A sender of nothing but garbage must not fill the log: the first is said, the rest counted.
TEST(ofxOscReceiverDecode, AFloodOfMalformedDatagramsIsSaidOnceWithItsCount) {
    // An array closed before it was opened, in 8 bytes, the size the first line names.
    const Datagram bad(bytes("/a\0\0,]\0\0"));
    const Datagram good = tuioFrame({1}, {{1, 0.5f, 0.5f}});
    CaptureStdout();
    {
        ofxOscReceiver r;
        for (int i = 0; i < 1000; ++i) EXPECT_FALSE(r.decodeDatagram(bad.data(), bad.size()));
        EXPECT_TRUE(r.decodeDatagram(good.data(), good.size()));
    }
    const std::string said = GetCapturedStdout();
    // 1000 bad datagrams give two lines in all: the first drop in full, then one count of the
    // other 999.
    EXPECT_EQ(countLines(said, "\n"), 2) << said;
    EXPECT_EQ(countLines(said, "ofxOscReceiver: dropped a datagram of 8 bytes that is not well-formed OSC"), 1) << said;
    EXPECT_EQ(countLines(said, "ofxOscReceiver: dropped 999 more datagrams that are not well-formed OSC"), 1) << said;
}

TEST(ofxOscReceiverDecode, NestsSixteenBundlesDeep) {
    Datagram d = nested(16);
    ofxOscReceiver r;
    ASSERT_TRUE(r.decodeDatagram(d.data(), d.size()));
    auto got = drain(r);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].getArgAsInt32(0), 16);
}

// Whether a corpus file decodes is not checked, only that decoding it returns and that any queued
// message has only argument types the message knows.
TEST(ofxOscReceiverDecode, SurvivesTheFuzzCorpus) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OSC_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        Datagram d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ofxOscReceiver r;
        CaptureStdout();
        r.decodeDatagram(d.data(), d.size());
        GetCapturedStdout();
        for (auto& m : drain(r))
            for (int i = 0; i < m.getNumArgs(); ++i) EXPECT_NE(m.getArgType(i), OFXOSC_TYPE_NONE);
        ++files;
    }
    // More than five files shows the corpus directory was found and read, not silently empty.
    EXPECT_GT(files, 5);
}

// A sender faster than the frames: the queue stops at its bound, says so once, drops whole
// datagrams while full, and counts them once it takes datagrams again.
TEST(ofxOscReceiverDecode, AFullQueueDropsWholeDatagramsAndSaysSoTwice) {
    ofxOscReceiver r;
    const Datagram one = tuioFrame({1}, {{1, 0.5f, 0.5f}});  // alive, set, fseq
    // Each frame queues three messages, so fit frames fill the queue to within three messages of
    // kMaxQueuedMessages; the next frame no longer fits whole and is dropped.
    const size_t fit = ofxOscReceiver::kMaxQueuedMessages / 3;
    CaptureStdout();
    for (size_t i = 0; i < fit; ++i) ASSERT_TRUE(r.decodeDatagram(one.data(), one.size()));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(r.decodeDatagram(one.data(), one.size()));
    ofxOscMessage m;
    // Taking one frame's three messages frees room for exactly one more datagram.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.getNextMessage(&m));
    // This first accepted datagram after the drops brings the count line with the 5.
    EXPECT_TRUE(r.decodeDatagram(one.data(), one.size()));
    const std::string said = GetCapturedStdout();
    EXPECT_EQ(countLines(said, "datagrams are dropped until they are taken"), 1) << said;
    EXPECT_EQ(countLines(said, "dropped 5 datagrams while the queue was full"), 1) << said;
    // fit frames of 3, less the 3 taken, plus the 3 of the last frame accepted.
    EXPECT_EQ(drain(r).size(), fit * 3 - 3 + 3);
}

// A sender that fills the queue again every frame (bundles of thousands of messages): the
// pair of lines is said once a second, not once a frame, and the next count said holds every
// datagram dropped meanwhile.
TEST(ofxOscReceiverDecode, AQueueFullEveryFrameIsSaidOnceASecond) {
    // Puts the clock back when the test leaves, even when an ASSERT returns early.
    struct Clock {
        ~Clock() { ofSetElapsedTimeMillisForTesting(-1); }
    } restore;
    ofxOscReceiver r;
    const Datagram one = tuioFrame({1}, {{1, 0.5f, 0.5f}});
    const size_t fit = ofxOscReceiver::kMaxQueuedMessages / 3;
    CaptureStdout();
    ofSetElapsedTimeMillisForTesting(10000);
    for (size_t i = 0; i < fit; ++i) ASSERT_TRUE(r.decodeDatagram(one.data(), one.size()));
    ofxOscMessage m;
    // 60 frames in the same second, each taking one datagram's messages: one dropped each.
    for (int frame = 0; frame < 60; ++frame) {
        // Frames 16 ms apart, the last at 10944, so all 60 fall in the second that began at 10000.
        ofSetElapsedTimeMillisForTesting(10000 + frame * 16);
        EXPECT_FALSE(r.decodeDatagram(one.data(), one.size()));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.getNextMessage(&m));
        EXPECT_TRUE(r.decodeDatagram(one.data(), one.size()));
    }
    const std::string inTheSecond = GetCapturedStdout();
    // Frame 0 drops one datagram and then takes again, so the full notice and a count of 1 are
    // said; the drops in frames 1 to 59 are only counted.
    EXPECT_EQ(countLines(inTheSecond, "\n"), 2) << "lines in a second of 60 frames:\n" << inTheSecond;
    CaptureStdout();
    // 1100 ms after the first pair, past its second, so the lines may be said again.
    ofSetElapsedTimeMillisForTesting(11100);
    EXPECT_FALSE(r.decodeDatagram(one.data(), one.size()));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.getNextMessage(&m));
    EXPECT_TRUE(r.decodeDatagram(one.data(), one.size()));
    const std::string next = GetCapturedStdout();
    // 59 drops held back from the first second plus the one just made give 60.
    EXPECT_EQ(countLines(next, "ofxOscReceiver: dropped 60 datagrams while the queue was full"), 1)
        << "the second after:\n"
        << next;
}
