// The TUIO handler under a tracker's load, over real UDP on loopback: the tracker sends its
// frames at 60 a second from a thread of its own while the main thread runs a 60-frames-a-
// second loop that calls update() as the program does. Every cursor must come down once
// and go up once, at its last place, and none may be left on the table.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ofEvents.h"
#include "ofxMirelHandler.h"
#include "touchLedger.h"
#include "tuioScenario.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::duration kFramePeriod = std::chrono::microseconds(1000000 / 60);

// The ledger as a listener on the toolkit's touch events.
class ledgerListener {
public:
    explicit ledgerListener(touchLedger& l) : ledger(l) {
        ofAddListener(ofEvents.touchDown, this, &ledgerListener::down);
        ofAddListener(ofEvents.touchUp, this, &ledgerListener::up);
    }
    ~ledgerListener() {
        ofRemoveListener(ofEvents.touchDown, this, &ledgerListener::down);
        ofRemoveListener(ofEvents.touchUp, this, &ledgerListener::up);
    }
    ledgerListener(const ledgerListener&) = delete;
    ledgerListener& operator=(const ledgerListener&) = delete;

    void down(ofTouchEventArgs& t) { ledger.record('d', t.id, t.x, t.y); }
    void up(ofTouchEventArgs& t) { ledger.record('u', t.id, t.x, t.y); }

private:
    touchLedger& ledger;
};

struct playResult {
    int frames = 0;
    double longestUpdateMs = 0;
};

// Sends the scenario at 60 frames a second and runs the handler's frames until every cursor
// has lifted (or long after the last frame was sent).
playResult play(const tuioScenario& scenario, ofxMirelHandler& handler, const touchLedger& ledger) {
    std::thread tracker([&scenario, port = handler.receiver.getPort()] { scenario.send(port); });
    playResult result;
    const Clock::time_point giveUp = Clock::now() + kFramePeriod * scenario.frames.size() + std::chrono::seconds(10);
    Clock::time_point due = Clock::now();
    while (!ledger.complete(scenario.last) && Clock::now() < giveUp) {
        const Clock::time_point t0 = Clock::now();
        handler.update();
        result.longestUpdateMs =
            std::max(result.longestUpdateMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++result.frames;
        due += kFramePeriod;
        std::this_thread::sleep_until(due);
    }
    tracker.join();
    handler.update();  // anything after the last lift would show as a problem
    return result;
}

class tuioLoad : public testing::Test {
protected:
    void SetUp() override {
        handler.receiver.setup(0);
        ASSERT_GT(handler.receiver.getPort(), 0);
    }
    void check(const tuioScenario& scenario) {
        const playResult result = play(scenario, handler, ledger);
        RecordProperty("frames", result.frames);
        RecordProperty("longest_update_us", int(result.longestUpdateMs * 1000));
        for (const std::string& problem : ledger.problems(scenario.last)) ADD_FAILURE() << problem;
        EXPECT_EQ(ledger.downs(), int(scenario.last.size()));
        EXPECT_EQ(ledger.ups(), int(scenario.last.size()));
        EXPECT_TRUE(handler.blobs.empty()) << handler.blobs.size() << " cursors left on the table";
    }

    ofxMirelHandler handler;
    touchLedger ledger;
    ledgerListener listener{ledger};
};

TEST_F(tuioLoad, TwentyCursorsComingAndGoingAtSixtyFramesASecond) {
    tuioScenario scenario;
    scenario.churn(20, 300);
    scenario.liftAll();
    check(scenario);
}

TEST_F(tuioLoad, ABurstOfTwoHundredCursorsSplitOverManyDatagrams) {
    tuioScenario scenario;
    scenario.churn(20, 30);
    scenario.burst(200, 30);
    scenario.churn(20, 30);
    scenario.liftAll();
    // A 200-cursor frame does not fit one datagram: the tracker splits it.
    ASSERT_GT(oscTest::trackerFrame(scenario.frames[31], 1).size(), 20u);
    check(scenario);
}

}  // namespace
