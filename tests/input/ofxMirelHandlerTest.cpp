// The handler fed with real TUIO datagrams: through the receiver's decode path for the
// exact cases, and over loopback UDP as a tracker on another process would send them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oscTestPackets.h"
#include "ofAppRunner.h"
#include "ofRecordingRenderer.h"
#include "ofUtils.h"
#include "ofxMirelHandler.h"
#include "touchRecorder.h"

using namespace oscTest;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Fixture with one handler and one touchRecorder; the tests read the recorder's events as strings
// such as "down 7 0.5 0.25" (kind, session id, x, y). feed() stands in for the listener thread and
// one frame.
class ofxMirelHandlerTest : public testing::Test {
protected:
    // The log's lines are said at most once a second: each test has seconds of its own on
    // the frozen clock.
    void SetUp() override {
        // now is static, so it keeps growing from test to test; moving ten seconds on puts each
        // test past any once-a-second window an earlier test opened on the frozen clock, so its
        // own log lines are said and not counted.
        now += 10000;
        ofSetElapsedTimeMillisForTesting(now);
    }
    void TearDown() override { ofSetElapsedTimeMillisForTesting(-1); }
    // One second on, enough to open a new window, so a count held back in the last one is said at
    // the next chance.
    void nextSecond() { ofSetElapsedTimeMillisForTesting(now += 1000); }
    static long now;

    // One datagram, decoded as the listener thread would, then one frame's update.
    void feed(const Datagram& d) {
        Datagram exact(d);
        // Queues the decoded messages as a datagram off the socket would; nothing reaches the
        // handler's cursors until update() drains the queue and raises the touch events.
        handler.receiver.decodeDatagram(exact.data(), exact.size());
        handler.update();
    }

    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const ofxMirelBlob& b : handler.blobs) out.push_back(b.sessionId);
        return out;
    }

    ofxMirelHandler handler;
    touchRecorder events;
};

// Builds one message: the address, then the command string, then each int in order;
// message("/tuio/2Dcur", {1, 2}, "alive") carries "alive", 1, 2.
Datagram message(const char* address, std::initializer_list<int32_t> ints, const char* command) {
    Writer w;
    w.out << osc::BeginMessage(address) << command;
    for (int32_t i : ints) w.out << i;
    w.out << osc::EndMessage;
    return w.datagram();
}

// Starts at zero; the first SetUp freezes the clock at 10000 ms.
long ofxMirelHandlerTest::now = 0;

Datagram alive(std::initializer_list<int32_t> ids) { return message("/tuio/2Dcur", ids, "alive"); }

// A whole frame for one cursor: an "alive" that lists only id, and one "set" at x, y.
Datagram set(int32_t id, float x, float y) { return tuioFrame({id}, {{id, x, y}}); }

}  // namespace

// A second "set" at the very same point is still a "moved": a known id moves, it is never made
// twice.
TEST_F(ofxMirelHandlerTest, SetMakesACursorThenMovesIt) {
    feed(set(7, 0.5f, 0.25f));
    EXPECT_THAT(events.events, ElementsAre("down 7 0.5 0.25"));
    feed(set(7, 0.5f, 0.25f));
    EXPECT_THAT(events.events, ElementsAre("down 7 0.5 0.25", "moved 7 0.5 0.25"));
    ASSERT_EQ(handler.blobs.size(), 1u);
    const ofxMirelBlob& b = handler.blobs.front();
    EXPECT_EQ(b.x, 0.5f);
    EXPECT_EQ(b.y, 0.25f);
}

// The fourth and fifth floats of a "set" are the velocities, and the later frame's values replace
// the earlier.
TEST_F(ofxMirelHandlerTest, SetStoresBothVelocities) {
    feed(tuioFrame({3}, {{3, 0.1f, 0.2f, 0.5f, -0.75f}}));
    feed(tuioFrame({3}, {{3, 0.1f, 0.2f, -1.5f, 2.0f}}));
    EXPECT_EQ(handler.blobs.front().xSpeed, -1.5f);
    EXPECT_EQ(handler.blobs.front().ySpeed, 2.0f);
}

TEST_F(ofxMirelHandlerTest, AliveEndsTheCursorsItLeavesOut) {
    struct Case {
        const char* name;
        Datagram alive;
        std::vector<std::string> ups;
        std::vector<int32_t> left;
    };
    // The cursors are made in the order 3, 1, 2. Every case keeps that order in what is left and
    // in the ups, whatever order the "alive" lists, so the list order is the cursors' making
    // order; repeated and unknown ids change nothing.
    const Case cases[] = {
        {"no id", alive({}), {"up 3 0.3 0.3", "up 1 0.1 0.1", "up 2 0.2 0.2"}, {}},
        {"1 alone", alive({1}), {"up 3 0.3 0.3", "up 2 0.2 0.2"}, {1}},
        {"all three", alive({1, 2, 3}), {}, {3, 1, 2}},
        {"1 twice and an unknown id", alive({1, 9, 1}), {"up 3 0.3 0.3", "up 2 0.2 0.2"}, {1}},
        // A tracker lists its ids in whatever order it keeps them.
        {"all three out of order", alive({2, 3, 1}), {}, {3, 1, 2}},
        {"3 and 2, the wrong way round", alive({3, 2}), {"up 1 0.1 0.1"}, {3, 2}},
        {"descending, with unknown ids", alive({40, 3, 2, 1, -5}), {}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofxMirelHandler fresh;
        touchRecorder seen;
        // Cursor n sits at (n / 10, n / 10): 3 at 0.3, 1 at 0.1, 2 at 0.2, matching the "up"
        // strings below.
        for (int32_t id : {3, 1, 2}) {
            Writer w;
            float at = float(id) / 10;
            w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << id << at << at << 0.0f << 0.0f << osc::EndMessage;
            fresh.receiver.decodeDatagram(w.datagram().data(), w.out.Size());
        }
        // One update raises the three downs; they are cleared so only the "alive" case's events
        // are compared.
        fresh.update();
        seen.events.clear();
        Datagram d(c.alive);
        fresh.receiver.decodeDatagram(d.data(), d.size());
        fresh.update();
        EXPECT_EQ(seen.events, c.ups);
        std::vector<int32_t> left;
        for (const ofxMirelBlob& b : fresh.blobs) left.push_back(b.sessionId);
        EXPECT_EQ(left, c.left);
    }
}

// An "alive" for an id with no cursor only keeps ids; it makes none and raises nothing.
TEST_F(ofxMirelHandlerTest, AliveNeverMakesACursor) {
    feed(alive({5}));
    EXPECT_THAT(events.events, IsEmpty());
    EXPECT_THAT(handler.blobs, IsEmpty());
}

// Within one frame the ends come first, then the moves, then the new cursors; 4 is appended after
// 1, so the list keeps making order.
TEST_F(ofxMirelHandlerTest, AFrameEndsThenMovesThenAdds) {
    feed(tuioFrame({1, 2}, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}));
    events.events.clear();
    feed(tuioFrame({1, 4}, {{1, 0.5f, 0.5f}, {4, 0.75f, 0.25f}}));
    EXPECT_THAT(events.events, ElementsAre("up 2 0.2 0.2", "moved 1 0.5 0.5", "down 4 0.75 0.25"));
    EXPECT_THAT(ids(), ElementsAre(1, 4));
}

// Cursor 1 is listed alive but has no "set" in the second datagram, so it gets no "moved"; the two
// datagrams still act as one frame because a single update follows both.
TEST_F(ofxMirelHandlerTest, AFrameSplitOverTwoDatagramsActsAsOne) {
    feed(tuioFrame({1, 2}, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}));
    events.events.clear();
    // The frame's "alive" in one datagram, its "set" and "fseq" in the next, before one update.
    Datagram first = alive({1, 4});
    Writer rest;
    rest.out << osc::BeginBundleImmediate;
    rest.out << osc::BeginMessage("/tuio/2Dcur") << "set" << int32_t(4) << 0.75f << 0.25f << 0.0f << 0.0f
             << osc::EndMessage;
    rest.out << osc::BeginMessage("/tuio/2Dcur") << "fseq" << int32_t(2) << osc::EndMessage << osc::EndBundle;
    handler.receiver.decodeDatagram(first.data(), first.size());
    handler.receiver.decodeDatagram(rest.datagram().data(), rest.out.Size());
    handler.update();
    EXPECT_THAT(events.events, ElementsAre("up 2 0.2 0.2", "down 4 0.75 0.25"));
    EXPECT_THAT(ids(), ElementsAre(1, 4));
}

TEST_F(ofxMirelHandlerTest, IgnoresOtherMessages) {
    feed(set(1, 0.5f, 0.5f));
    events.events.clear();
    // Each message misses one condition: an "fseq" command, another profile's address, no command
    // at all, a first argument that is not a string, and an address in other case, so the address
    // match is case-sensitive.
    Writer fseq, other, bare, notAString;
    fseq.out << osc::BeginMessage("/tuio/2Dcur") << "fseq" << int32_t(12) << osc::EndMessage;
    other.out << osc::BeginMessage("/tuio/2Dobj") << "alive" << osc::EndMessage;
    bare.out << osc::BeginMessage("/tuio/2Dcur") << osc::EndMessage;
    notAString.out << osc::BeginMessage("/tuio/2Dcur") << int32_t(5) << osc::EndMessage;
    Writer upperCase;
    upperCase.out << osc::BeginMessage("/TUIO/2Dcur") << "alive" << osc::EndMessage;
    // The bare and non-string messages make the getters log; that output is swallowed here.
    CaptureStderr();
    for (Writer* w : {&fseq, &other, &bare, &notAString, &upperCase}) feed(w->datagram());
    GetCapturedStderr();
    EXPECT_THAT(events.events, IsEmpty());
    EXPECT_THAT(ids(), ElementsAre(1));
}

// The extremes and the values 0 and -1 each act as an ordinary id, kept and reported exactly.
TEST_F(ofxMirelHandlerTest, SessionIdsKeepEveryThirtyTwoBitValue) {
    for (int32_t id : {INT_MAX, INT_MIN, -1, 0}) {
        SCOPED_TRACE(id);
        ofxMirelHandler fresh;
        touchRecorder seen;
        // Three datagrams before one update: the first "set" makes the cursor, the second moves
        // it, and the "alive" keeps it.
        for (const Datagram& d : {set(id, 0.5f, 0.5f), set(id, 0.25f, 0.5f), alive({id})}) {
            Datagram exact(d);
            fresh.receiver.decodeDatagram(exact.data(), exact.size());
        }
        fresh.update();
        std::string sid = std::to_string(id);
        EXPECT_THAT(seen.events, ElementsAre("down " + sid + " 0.5 0.5", "moved " + sid + " 0.25 0.5"));
        ASSERT_EQ(fresh.blobs.size(), 1u);
        EXPECT_EQ(fresh.blobs.front().sessionId, id);
    }
}

// onlyCommand reads id, x and y as 0, so "down 0 0 0"; onlyId has 9 and x 0.5 but no y, so "down 9
// 0.5 0". Missing reads: five for onlyCommand (indices 1 to 5), three for onlyId (3 to 5), eight
// in all.
TEST_F(ofxMirelHandlerTest, MissingArgumentsReadAsZero) {
    Writer onlyCommand, onlyId;
    onlyCommand.out << osc::BeginMessage("/tuio/2Dcur") << "set" << osc::EndMessage;
    onlyId.out << osc::BeginMessage("/tuio/2Dcur") << "set" << int32_t(9) << 0.5f << osc::EndMessage;
    CaptureStderr();
    feed(onlyCommand.datagram());
    feed(onlyId.datagram());
    std::string err = GetCapturedStderr();
    EXPECT_THAT(events.events, ElementsAre("down 0 0 0", "down 9 0.5 0"));
    // The getter reports the first missing index; the next seven (four, then three) are
    // counted, and said when the second is over.
    EXPECT_EQ(err, "OF: ERROR: ofxOscMessage::getArgAsInt32: no argument 1 in \"/tuio/2Dcur\", which has 1\n");
    nextSecond();
    CaptureStderr();
    // An update with nothing queued still says the held-back count once the second has moved on.
    handler.update();
    EXPECT_EQ(GetCapturedStderr(), "OF: ERROR: ofxOscMessage: 7 more reads of arguments that are not there\n");
}

TEST_F(ofxMirelHandlerTest, AFloatIdIsTruncated) {
    Writer w;
    w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << 3.9f << 0.5f << 0.5f << 0.0f << 0.0f << osc::EndMessage;
    Writer negative;
    negative.out << osc::BeginMessage("/tuio/2Dcur") << "set" << -3.9f << 0.5f << 0.5f << 0.0f << 0.0f
                 << osc::EndMessage;
    CaptureStdout();
    feed(w.datagram());
    feed(negative.datagram());
    EXPECT_NE(GetCapturedStdout().find("OF: WARNING: ofxOscMessage::getArgAsInt32: argument 1"), std::string::npos);
    EXPECT_THAT(events.events, ElementsAre("down 3 0.5 0.5", "down -3 0.5 0.5"));
}

TEST_F(ofxMirelHandlerTest, A64BitIdIsLeftOutAndTheRestMoveUp) {
    // Not a TUIO 1 layout: the receiver drops the int64, so the floats move one place up.
    Writer w;
    // After the int64 is dropped the arguments are "set", 0.5, 0.25, 0.125, 0.0: the id is read
    // from 0.5 and cut to 0, x is 0.25, y 0.125.
    w.out << osc::BeginMessage("/tuio/2Dcur") << "set" << int64_t(5) << 0.5f << 0.25f << 0.125f << 0.0f
          << osc::EndMessage;
    CaptureStdout();
    CaptureStderr();
    feed(w.datagram());
    // Captured only to keep the getters' reports of the missing fifth value off the test output.
    std::string err = GetCapturedStderr();
    EXPECT_NE(GetCapturedStdout().find("message argument is not int, float, or string"), std::string::npos);
    EXPECT_THAT(events.events, ElementsAre("down 0 0.25 0.125"));
}

TEST_F(ofxMirelHandlerTest, AMalformedMessageDropsItsDatagramOnly) {
    feed(set(1, 0.5f, 0.5f));
    events.events.clear();
    Datagram broken = tuioFrame({1, 2}, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}});
    const std::string word = "set";
    // The first "set" in the datagram; its type tag string lies in the bytes just before it.
    auto at = std::search(broken.begin(), broken.end(), word.begin(), word.end());
    *std::find(at - 12, at, ',') = 'x';  // the type tags of the frame's first "set" lose their comma
    CaptureStdout();
    feed(broken);
    EXPECT_NE(GetCapturedStdout().find("not well-formed OSC"), std::string::npos);
    EXPECT_THAT(events.events, IsEmpty());
    // Cursor 1 is still there at 0.5 and moves, and no cursor 2 appears: nothing of the broken
    // datagram was applied, and the receiver goes on decoding.
    feed(tuioFrame({1}, {{1, 0.25f, 0.5f}}));
    EXPECT_THAT(events.events, ElementsAre("moved 1 0.25 0.5"));
}

// Each new cursor draws three values from ofRandomuf, scaled to 0 to 255, for red, green and blue,
// with alpha 255; reseeding replays the same draws.
TEST_F(ofxMirelHandlerTest, ACursorThatComesBackIsNewWithANewColour) {
    ofSeedRandom(1234);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(int(ofRandomuf() * 255));
    ofSeedRandom(1234);
    feed(set(5, 0.5f, 0.5f));
    ofColor first = handler.blobs.front().color;
    // An empty "alive" ends cursor 5, so the next "set" for 5 makes a new cursor that takes the
    // next three draws.
    feed(alive({}));
    feed(set(5, 0.5f, 0.5f));
    ofColor second = handler.blobs.front().color;
    EXPECT_EQ(first, ofColor(draws[0], draws[1], draws[2], 255));
    EXPECT_EQ(second, ofColor(draws[3], draws[4], draws[5], 255));
    EXPECT_THAT(events.events, ElementsAre("down 5 0.5 0.5", "up 5 0.5 0.5", "down 5 0.5 0.5"));
}

// Destroying a handler with two live cursors raises no "up" events for them.
TEST_F(ofxMirelHandlerTest, DestructionRaisesNothing) {
    auto owned = std::make_unique<ofxMirelHandler>();
    Datagram d = tuioFrame({1, 2}, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}});
    owned->receiver.decodeDatagram(d.data(), d.size());
    owned->update();
    events.events.clear();
    owned.reset();
    EXPECT_THAT(events.events, IsEmpty());
}

// A sender as fast as the handling: each touch event brings the cursor's next datagram while
// the update still runs. The update ends all the same, after one full queue's worth.
TEST_F(ofxMirelHandlerTest, AnUpdateEndsThoughMessagesKeepArriving) {
    // Every touch event queues one more frame for cursor 1, so the queue refills as fast as the
    // update empties it.
    struct endlessTracker {
        ofxMirelHandler* handler;
        void again(ofTouchEventArgs&) {
            Datagram d = set(1, 0.5f, 0.5f);
            handler->receiver.decodeDatagram(d.data(), d.size());
        }
    } tracker{&handler};
    // tracker is a local; both listeners are removed before it goes out of scope.
    ofAddListener(ofEvents.touchDown, &tracker, &endlessTracker::again);
    ofAddListener(ofEvents.touchMoved, &tracker, &endlessTracker::again);
    feed(set(1, 0.5f, 0.5f));
    ofRemoveListener(ofEvents.touchDown, &tracker, &endlessTracker::again);
    ofRemoveListener(ofEvents.touchMoved, &tracker, &endlessTracker::again);
    // Each frame of three messages brings one event: a full queue's worth is a third of it.
    EXPECT_EQ(events.events.size(), ofxOscReceiver::kMaxQueuedMessages / 3 + 1);
    // A frame still queued shows the update stopped before the queue was empty.
    EXPECT_TRUE(handler.receiver.hasWaitingMessages()) << "the next one waits for the next frame";
}

// Called directly, an "alive" with no ids and a message with no address both change nothing,
// unlike an empty "alive" arriving through update, which ends every cursor in the cases above.
TEST_F(ofxMirelHandlerTest, ManageBlobsWithNoIdListedLeavesTheListUnchanged) {
    feed(tuioFrame({1, 2}, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}));
    events.events.clear();
    ofxOscMessage none, empty;
    none.setAddress("/tuio/2Dcur");
    none.addStringArg("alive");
    handler.ManageBlobs(none);
    handler.ManageBlobs(empty);
    EXPECT_THAT(events.events, IsEmpty());
    EXPECT_THAT(ids(), ElementsAre(1, 2));
}

// Stray ids that no "alive" ends: the live cursors stop at the bound, the ids beyond it are
// left out with one warning a second and a count, and an id makes a cursor again once an
// "alive" has made room.
TEST_F(ofxMirelHandlerTest, TheLiveCursorsStopAtTheirBound) {
    // The bound is 256, as the warning below shows; 50 more ids than that are sent.
    const int32_t bound = int32_t(ofxMirelHandler::kMaxCursors);
    CaptureStdout();
    // Each "set" carries only its id, so x and y read as 0 and every cursor is "down n 0 0".
    for (int32_t id = 1; id <= bound + 50; ++id) {
        Datagram d = message("/tuio/2Dcur", {id}, "set");
        handler.receiver.decodeDatagram(d.data(), d.size());
    }
    CaptureStderr();  // the short "set" messages report their missing values
    handler.update();
    GetCapturedStderr();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(handler.blobs.size(), ofxMirelHandler::kMaxCursors);
    EXPECT_EQ(events.events.size(), ofxMirelHandler::kMaxCursors) << "no touch-down beyond the bound";
    EXPECT_EQ(events.events.back(), "down " + std::to_string(bound) + " 0 0");
    // Only the first id past the bound, 257, is named; the other 49 are counted for the next
    // second.
    EXPECT_EQ(out, "OF: WARNING: ofxMirelHandler: 256 cursors are live; the cursor with session id 257 is left out\n");

    nextSecond();
    CaptureStdout();
    // An "alive" listing 1 ends cursors 2 to 256, and the second having passed, the 49 left out
    // are said.
    feed(alive({1}));
    EXPECT_EQ(GetCapturedStdout(), "OF: WARNING: ofxMirelHandler: 49 more cursors left out\n");
    events.events.clear();
    // With room made, an id that was left out before now makes a cursor.
    feed(tuioFrame({1, bound + 10}, {{bound + 10, 0.5f, 0.5f}}));
    EXPECT_THAT(events.events, ElementsAre("down " + std::to_string(bound + 10) + " 0.5 0.5"));
    EXPECT_THAT(ids(), ElementsAre(1, bound + 10));
}

// The pixel is the coordinate times the window size, cut toward zero, and held to within one
// billion either way; 0.5 × 1024 = 512, 0.25 × 768 = 192.
TEST(ofxMirelBlob, DrawsADiscAtItsPixelCentre) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    ofSetWindowSizeForTesting(1024, 768);
    struct Case {
        float x, y;
        float px, py;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 512, 192},      {0.9999f, 0.3f, 1023, 230},  // 1023.8976 and 230.4, truncated
        {0.3f, 0.0f, 307, 0},         {-0.0001f, -0.5f, 0, -384},  // toward zero, not down
        {1e30f, -1e30f, 1e9f, -1e9f},                              // held far outside, never an undefined conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        recorder.commands.clear();
        ofxMirelBlob blob(1, c.x, c.y, 0, 0);
        blob.draw();
        ASSERT_EQ(recorder.commands.size(), 1u);
        const auto& circle = recorder.commands[0];
        EXPECT_EQ(circle.kind, ofRecordingRenderer::CIRCLE);
        EXPECT_EQ(circle.points[0].x, c.px);
        EXPECT_EQ(circle.points[0].y, c.py);
        EXPECT_EQ(circle.radius, 20.0f);
        EXPECT_EQ(circle.style.color, blob.color);
    }
    ofSetRenderer(nullptr);
}

// A NaN or infinite value in either coordinate gives no circle; other renderer commands are
// allowed.
TEST(ofxMirelBlob, ANonFinitePositionDrawsNothing) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    ofSetWindowSizeForTesting(1024, 768);
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        ofxMirelBlob(1, bad, 0.5f, 0, 0).draw();
        ofxMirelBlob(1, 0.5f, bad, 0, 0).draw();
    }
    for (const auto& command : recorder.commands) EXPECT_NE(command.kind, ofRecordingRenderer::CIRCLE);
    ofSetRenderer(nullptr);
}

// drawBlobs draws in list order, so a later cursor's disc is drawn over an earlier one; 0.1 × 1000
// = 100 and 0.2 × 1000 = 200.
TEST(ofxMirelHandler, DrawsLaterCursorsOverEarlierOnes) {
    ofRecordingRenderer recorder;
    ofSetRenderer(&recorder);
    ofSetWindowSizeForTesting(1000, 1000);
    ofxMirelHandler handler;
    handler.AppendBlob(ofxMirelBlob(1, 0.1f, 0.1f, 0, 0));
    handler.AppendBlob(ofxMirelBlob(2, 0.2f, 0.2f, 0, 0));
    handler.drawBlobs();
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].points[0].x, 100);
    EXPECT_EQ(recorder.commands[1].points[0].x, 200);
    ofSetRenderer(nullptr);
}

// A tracker in another thread sending frames over UDP; the handler listens on a port of its own.
TEST(ofxMirelHandlerOverUdp, FramesFromATrackerBecomeTouchEvents) {
    ofxMirelHandler handler;
    // Port 0 asks the system for a free UDP port; getPort gives the one bound.
    handler.receiver.setup(0);
    ASSERT_GT(handler.receiver.getPort(), 0);
    touchRecorder events;
    std::thread tracker([port = handler.receiver.getPort()] {
        Sender s(port);
        // Traced through the ends-moves-adds order: frame 1 makes 1; frame 2 moves 1 and makes 2;
        // frame 3 ends 1 and moves 2; the empty frame 4 ends 2. Six events in all.
        s.send(tuioFrame({1}, {{1, 0.5f, 0.5f}}, 1));
        s.send(tuioFrame({1, 2}, {{1, 0.25f, 0.5f}, {2, 0.75f, 0.5f}}, 2));
        s.send(tuioFrame({2}, {{2, 0.75f, 0.25f}}, 3));
        s.send(tuioFrame({}, {}, 4));
    });
    // Every datagram has been sent once the thread is joined, but arrival on the listener thread
    // is not synchronous, so the loop keeps updating.
    tracker.join();
    // A lost datagram fails the test after five seconds instead of hanging it.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.events.size() < 6 && std::chrono::steady_clock::now() < giveUp) {
        handler.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_THAT(events.events, ElementsAre("down 1 0.5 0.5", "moved 1 0.25 0.5", "down 2 0.75 0.5", "up 1 0.25 0.5",
                                           "moved 2 0.75 0.25", "up 2 0.75 0.25"));
    EXPECT_THAT(handler.blobs, IsEmpty());
}
