/*
 * Tests for the toolkit's event lists: listeners are registered on an ofEvent with ofAddListener,
 * called by ofNotifyEvent and taken off with ofRemoveListener. Every listener appends a line to
 * the shared `heard` list, and the fixture clears it before each delivery, so a test compares
 * exactly whom one notification reached and in what order. The cases cover order, registering
 * again, removal, the argument passed by reference, changes made during a delivery, and the
 * separate global touch events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofEvents.h"

namespace {

// Shared by all listeners and the fixture; cleared in SetUp and again in notify, so lines from one
// test or one delivery never leak into the next.
std::vector<std::string> heard;

struct Listener {
    std::string name;
    explicit Listener(std::string n) : name(std::move(n)) {}
    // Records "name:id", e.g. "a:7" for listener a and touch id 7, so an expectation checks both
    // who was called and which argument it got.
    void onTouch(ofTouchEventArgs& t) { heard.push_back(name + ":" + std::to_string(t.id)); }
    void onTouchOther(ofTouchEventArgs&) { heard.push_back(name + ":other"); }
};

struct ToolkitEvents : ::testing::Test {
    ofEvent<ofTouchEventArgs> event;
    ofTouchEventArgs args;
    void SetUp() override { heard.clear(); }
    // Clears `heard`, stamps the id into the fixture's own args, delivers, and returns a copy of
    // only what this one delivery produced.
    std::vector<std::string> notify(int id) {
        heard.clear();
        args.id = id;
        ofNotifyEvent(event, args);
        return heard;
    }
};

using Heard = std::vector<std::string>;

TEST_F(ToolkitEvents, ListenersHearInRegistrationOrder) {
    Listener a("a"), b("b"), c("c");
    ofAddListener(event, &b, &Listener::onTouch);
    ofAddListener(event, &a, &Listener::onTouch);
    ofAddListener(event, &c, &Listener::onTouch);
    EXPECT_EQ(notify(7), (Heard{"b:7", "a:7", "c:7"}));
}

// a, b, then a again: a's second registration drops its first, so the order becomes b, a rather
// than a, b, a.
TEST_F(ToolkitEvents, RegisteringAgainReplacesTheDelegateAndMovesItToTheEnd) {
    Listener a("a"), b("b");
    ofAddListener(event, &a, &Listener::onTouch);
    ofAddListener(event, &b, &Listener::onTouch);
    ofAddListener(event, &a, &Listener::onTouch);
    EXPECT_EQ(notify(1), (Heard{"b:1", "a:1"}));
    // Another method of the same receiver takes the place of the first.
    ofAddListener(event, &b, &Listener::onTouchOther);
    // b's onTouchOther took the place of its onTouch, so b is heard once, as "b:other", and after
    // a because it was registered last.
    EXPECT_EQ(notify(2), (Heard{"a:2", "b:other"}));
}

TEST_F(ToolkitEvents, RemovedListenersHearNothing) {
    Listener a("a"), b("b");
    ofAddListener(event, &a, &Listener::onTouch);
    ofAddListener(event, &b, &Listener::onTouch);
    ofRemoveListener(event, &a, &Listener::onTouch);
    EXPECT_EQ(notify(3), (Heard{"b:3"}));
    ofRemoveListener(event, &a, &Listener::onTouch);  // not registered: nothing happens
    ofRemoveListener(event, &b, &Listener::onTouch);
    EXPECT_EQ(notify(4), Heard{});
}

TEST_F(ToolkitEvents, ListenersReceiveTheArgumentByReference) {
    struct Changer {
        void onTouch(ofTouchEventArgs& t) { t.x = 0.25f; }
    } changer;
    ofAddListener(event, &changer, &Changer::onTouch);
    // The returned list is not needed; the check is on the fixture's args, which the listener
    // changed in place.
    notify(0);
    EXPECT_EQ(args.x, 0.25f);
}

// Changes made by a listener take effect from the next delivery; the one under way
// reaches everyone registered when it began, and no one else.
struct Meddler {
    ofEvent<ofTouchEventArgs>* event;
    Listener* other;
    Listener* newcomer;
    // Runs in the middle of a delivery: it takes itself and `other` off the list and puts
    // `newcomer` on.
    void onTouch(ofTouchEventArgs&) {
        heard.push_back("meddler");
        ofRemoveListener(*event, this, &Meddler::onTouch);
        ofRemoveListener(*event, other, &Listener::onTouch);
        ofAddListener(*event, newcomer, &Listener::onTouch);
    }
};

TEST_F(ToolkitEvents, AListenerThatChangesTheListDuringDeliveryChangesOnlyLaterDeliveries) {
    Listener before("before"), after("after"), newcomer("new");
    Meddler meddler{&event, &after, &newcomer};
    ofAddListener(event, &before, &Listener::onTouch);
    ofAddListener(event, &meddler, &Meddler::onTouch);
    ofAddListener(event, &after, &Listener::onTouch);
    // The delivery under way still reaches "after", which was removed during it, and not "new",
    // which was added during it.
    EXPECT_EQ(notify(5), (Heard{"before:5", "meddler", "after:5"}));
    // From the next delivery the meddler and "after" are gone and "new" stands at the end.
    EXPECT_EQ(notify(6), (Heard{"before:6", "new:6"}));
}

TEST_F(ToolkitEvents, TheGlobalTouchEventsAreSeparate) {
    Listener a("a");
    // ofEvents is program-wide and outlives the test, so the listener is removed again before `a`
    // goes out of scope.
    ofAddListener(ofEvents.touchDown, &a, &Listener::onTouch);
    ofTouchEventArgs t;
    t.id = 9;
    // Up and moved are separate events: notifying them must not reach a listener of touchDown.
    ofNotifyEvent(ofEvents.touchUp, t);
    ofNotifyEvent(ofEvents.touchMoved, t);
    EXPECT_EQ(heard, Heard{});
    ofNotifyEvent(ofEvents.touchDown, t);
    EXPECT_EQ(heard, (Heard{"a:9"}));
    ofRemoveListener(ofEvents.touchDown, &a, &Listener::onTouch);
}

}  // namespace
