// The application object with the real kitchen and handler, drawing into a recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "oscTestPackets.h"
#include "ofAppRunner.h"
#include "ofEvents.h"
#include "ofGraphics.h"
#include "ofRecordingRenderer.h"
#include "ofRenderer.h"
#include "ofUtils.h"
#include "testApp.h"

using namespace oscTest;

namespace {

class testAppTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("KITCHEN_AUDIO_OUTPUT", "null", 1);  // the kitchen's loops play to no device
        ofSetDataPathRoot(KITCHEN_DATA_DIR);
        ofSetWindowSizeForTesting(1024, 768);
        ofResetStyle();
        ofSetRenderer(&recorder);
        ofSetAppPtr(&app);
        app.setup();
    }
    void TearDown() override {
        // The program never removes them; a test must, before its application goes.
        ofRemoveListener(ofEvents.touchDown, &app, &testApp::touchDown);
        ofRemoveListener(ofEvents.touchUp, &app, &testApp::touchUp);
        ofSetAppPtr(nullptr);
        ofSetRenderer(nullptr);
    }

    // A tracker's frame as the listener thread would queue it, then one frame of the program.
    void frame(const Datagram& d) {
        Datagram exact(d);
        app.handler.receiver.decodeDatagram(exact.data(), exact.size());
        app.update();
    }

    std::vector<ofRecordingRenderer::Kind> drawn() {
        recorder.commands.clear();
        app.draw();
        std::vector<ofRecordingRenderer::Kind> kinds;
        for (const auto& c : recorder.commands) kinds.push_back(c.kind);
        return kinds;
    }

    ofRecordingRenderer recorder;
    testApp app;
};

}  // namespace

TEST_F(testAppTest, SetupSetsTheDrawingStyleAndLoadsTheLogo) {
    EXPECT_EQ(ofGetBackground(), ofColor(0, 0, 0, 255));
    EXPECT_EQ(ofGetStyle().circleResolution, 40);
    EXPECT_TRUE(ofGetStyle().alphaBlending);
    EXPECT_TRUE(ofGetStyle().smoothing);
    EXPECT_FALSE(ofGetUsingArbTex());
    EXPECT_TRUE(app.logo.isAllocated());
    EXPECT_EQ(app.appState, 0);
}

TEST_F(testAppTest, TheTitleShowsTheLogoCentredInWhite) {
    struct Case {
        int w, h;
        int logoW, logoH;
        float x, y;
    };
    const Case cases[] = {
        {1024, 768, 640, 360, 192, 204},
        {1023, 767, 640, 360, 191, 203},  // the window's half is halved as an int first
        {1024, 768, 301, 11, 361.5f, 378.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        ofSetWindowSizeForTesting(c.w, c.h);
        if (c.logoW != 640) app.logo.allocate(c.logoW, c.logoH, OF_IMAGE_COLOR_ALPHA);
        ofSetColor(10, 20, 30);
        recorder.commands.clear();
        app.draw();
        ASSERT_EQ(recorder.commands.size(), 1u);
        const auto& image = recorder.commands[0];
        EXPECT_EQ(image.kind, ofRecordingRenderer::IMAGE);
        EXPECT_EQ(image.points[0].x, c.x);
        EXPECT_EQ(image.points[0].y, c.y);
        EXPECT_EQ(image.w, float(c.logoW));
        EXPECT_EQ(image.h, float(c.logoH));
        EXPECT_EQ(image.style.color, ofColor(255, 255, 255, 255));
    }
}

TEST_F(testAppTest, PointerInputWaitsForTheFirstRelease) {
    app.mousePressed(10, 10, 0);
    app.mouseDragged(20, 20, 0);
    EXPECT_EQ(app.appState, 0);
    app.mouseReleased(20, 20, 0);
    EXPECT_EQ(app.appState, 2);
    app.mouseReleased(20, 20, 0);
    EXPECT_EQ(app.appState, 2);
}

TEST_F(testAppTest, OnlyReleasingLowerCaseRResets) {
    app.mouseReleased(1, 1, 0);
    app.keyPressed('r');
    app.keyReleased('R');
    app.keyReleased('s');
    EXPECT_EQ(app.appState, 2);
    app.keyReleased('r');
    EXPECT_EQ(app.appState, 0);
    app.keyReleased('r');  // again in the title: the kitchen is rebuilt, the title stays
    EXPECT_EQ(app.appState, 0);
}

// A resize and a key press reach the kitchen in the title as well as while it runs.
TEST_F(testAppTest, ResizesAndKeyPressesReachTheKitchenInEitherState) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kitchen-app-keys-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int state : {0, 2}) {
        SCOPED_TRACE(state);
        if (state == 2) app.mouseReleased(1, 1, 0);
        ASSERT_EQ(app.appState, state);
        ofSetWindowSizeForTesting(800, 600);
        app.windowResized(800, 600);
        EXPECT_EQ(app.kitchen.menu.origin, ofVec3f(400, 600, 0));
        EXPECT_EQ(app.kitchen.stoves[0].pot.getOrigin(), ofVec3f(400, 200, 0));
        ofSetWindowSizeForTesting(1024, 768);
        app.windowResized(1024, 768);

        ofSetDataPathRoot(folder.string());
        app.keyPressed('s');
        ofSetDataPathRoot(KITCHEN_DATA_DIR);
        size_t shots = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            shots += entry.path().filename().string().rfind("screenshot_", 0) == 0;
            std::filesystem::remove(entry.path());
        }
        EXPECT_EQ(shots, 1u) << "'s' saves a screenshot";
    }
    std::filesystem::remove_all(folder);
}

TEST_F(testAppTest, ATouchReleaseLeavesTheTitle) {
    frame(tuioFrame({4}, {{4, 0.5f, 0.5f}}));
    EXPECT_EQ(app.appState, 0);  // a touch going down reaches nothing
    frame(tuioFrame({}, {}));
    EXPECT_EQ(app.appState, 2);
    app.keyReleased('r');
    EXPECT_EQ(app.appState, 0);
}

TEST_F(testAppTest, CursorsAreDrawnOverTheTitleAndOverTheKitchen) {
    frame(tuioFrame({1, 2}, {{1, 0.25f, 0.5f}, {2, 0.75f, 0.5f}}));
    using K = ofRecordingRenderer::Kind;
    EXPECT_THAT(drawn(), testing::ElementsAre(K::IMAGE, K::CIRCLE, K::CIRCLE));
    app.mouseReleased(1, 1, 0);
    std::vector<K> running = drawn();
    ASSERT_GE(running.size(), 2u);
    EXPECT_EQ(std::count(running.begin(), running.end(), K::IMAGE), 0);
    EXPECT_THAT(std::vector<K>(running.end() - 2, running.end()), testing::ElementsAre(K::CIRCLE, K::CIRCLE));
    // The cursors come last, in the order they arrived.
    EXPECT_EQ(recorder.commands[recorder.commands.size() - 2].points[0].x, 256);
    EXPECT_EQ(recorder.commands.back().points[0].x, 768);
}

// A press on the empty background starts a background point in the kitchen, which makes the
// forwarding visible: pixels for the mouse, normalised coordinates for touches.
TEST_F(testAppTest, TheMouseReachesTheKitchenOnlyWhenRunning) {
    app.mousePressed(10, 10, 0);
    app.mouseDragged(12, 10, 0);
    EXPECT_TRUE(app.kitchen.bgPoints.empty());
    app.mouseReleased(12, 10, 0);
    ASSERT_EQ(app.appState, 2);
    EXPECT_TRUE(app.kitchen.bgPoints.empty());  // the release that started the kitchen went nowhere

    app.mousePressed(10, 10, 0);
    ASSERT_EQ(app.kitchen.bgPoints.size(), 1u);
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.x, 10.0f / 1024);
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.y, 10.0f / 768);
    app.mouseDragged(20, 10, 0);
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.x, 20.0f / 1024);
    app.mouseReleased(20, 10, 0);
    EXPECT_TRUE(app.kitchen.bgPoints.empty());
}

TEST_F(testAppTest, TouchesPressAndReleaseButNeverMove) {
    app.mouseReleased(1, 1, 0);
    frame(tuioFrame({3}, {{3, 0.01f, 0.02f}}));
    ASSERT_EQ(app.kitchen.bgPoints.size(), 1u);
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.x, 0.01f);
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.y, 0.02f);
    frame(tuioFrame({3}, {{3, 0.03f, 0.02f}}));  // touch-moved has no listener
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.x, 0.01f);
    frame(tuioFrame({}, {}));
    EXPECT_TRUE(app.kitchen.bgPoints.empty());
}

TEST_F(testAppTest, WithinOneUpdateTheFirstTouchReleaseSwitchesAndLaterTouchesGoThrough) {
    Datagram first = tuioFrame({1}, {{1, 0.01f, 0.01f}});
    Datagram lift = tuioFrame({}, {});
    Datagram second = tuioFrame({2}, {{2, 0.015f, 0.02f}});
    for (Datagram* d : {&first, &lift, &second}) app.handler.receiver.decodeDatagram(d->data(), d->size());
    app.update();
    EXPECT_EQ(app.appState, 2);
    ASSERT_EQ(app.kitchen.bgPoints.size(), 1u);  // cursor 2's touch-down, not cursor 1's
    EXPECT_FLOAT_EQ(app.kitchen.bgPoints[0].position.x, 0.015f);
}
