// The real window under Xvfb: the frame loop's order and pacing, input, the way out,
// and a drawn frame read back with grabScreen and saved with saveImage.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ofImage.h"

namespace {

// An X server of our own, so tests can run side by side. Each tries display numbers
// until one is free: the server quits at once on a display in use, and tells a parent
// that ignores SIGUSR1 (as xvfb-run does) with that signal when it is ready. -noreset
// keeps it from resetting between the tests' clients.
class XvfbSession {
public:
    XvfbSession() {
        sigset_t wanted;
        sigemptyset(&wanted);
        sigaddset(&wanted, SIGUSR1);
        sigaddset(&wanted, SIGCHLD);
        sigset_t old;
        sigprocmask(SIG_BLOCK, &wanted, &old);
        int first = 200 + getpid() % 400;
        for (int n = first; n < first + 50 && display.empty(); n++) {
            pid = fork();
            if (pid == 0) {
                sigprocmask(SIG_SETMASK, &old, nullptr);
                signal(SIGUSR1, SIG_IGN);
                std::string name = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid < 0) break;
            timespec patience{20, 0};
            int sig = sigtimedwait(&wanted, nullptr, &patience);
            if (sig == SIGUSR1) {
                display = ":" + std::to_string(n);
            } else {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
                pid = -1;
            }
        }
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    ~XvfbSession() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string display;

private:
    pid_t pid = -1;
};

struct AppRun {
    std::vector<std::string> lines;
    int status = -1;

    long count(const std::string& prefix) const {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    long indexOf(const std::string& line) const {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : long(it - lines.begin());
    }
    std::string value(const std::string& prefix) const {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
        return "";
    }
};

// What the test does once the app has printed `afterLine`: `xdotool` with `windowCommands`
// on the app's focused window (%1), then with `keyCommands`. Keys go through XTEST to the
// focused window rather than to %1, since Escape ends the program and a key release sent
// to its vanished window would fail.
struct Step {
    std::string afterLine, windowCommands, keyCommands;
};

AppRun runApp(const std::string& display, const std::string& args, std::vector<Step> steps = {}) {
    AppRun run;
    // Mesa's drivers keep a few allocations to the end; under the sanitizers that is no
    // fault of the program.
    std::string command =
        "DISPLAY=" + display + " ASAN_OPTIONS=detect_leaks=0 timeout 60 " TOOLKIT_WINDOW_APP " " + args;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    char buffer[4096];
    size_t next = 0;
    while (std::fgets(buffer, sizeof buffer, out)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        run.lines.push_back(line);
        if (next == steps.size() || line != steps[next].afterLine) continue;
        const Step& step = steps[next++];
        std::string xdotool = "DISPLAY=" + display + " timeout 30 xdotool ";
        std::string window =
            xdotool + "search --sync --name '^toolkit_window_app$' windowfocus --sync %1 " + step.windowCommands;
        EXPECT_EQ(std::system(window.c_str()), 0) << window;
        if (!step.keyCommands.empty()) {
            std::string keys = xdotool + step.keyCommands;
            EXPECT_EQ(std::system(keys.c_str()), 0) << keys;
        }
    }
    run.status = pclose(out);
    EXPECT_EQ(next, steps.size()) << "the app did not print " << steps[std::min(next, steps.size() - 1)].afterLine;
    return run;
}

struct ToolkitWindow : ::testing::Test {
    static XvfbSession* xvfb;
    static void SetUpTestSuite() { xvfb = new XvfbSession; }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(xvfb->display.empty()) << "Xvfb did not start"; }
};
XvfbSession* ToolkitWindow::xvfb = nullptr;

TEST_F(ToolkitWindow, RunsSetupThenUpdateOnceThenUpdateAndDrawPerFrame) {
    const int frames = 8;
    AppRun run = runApp(xvfb->display, "loop " + std::to_string(frames));
    ASSERT_EQ(run.status, 0);

    // Start: the working folder is the program's, the data folder beside it.
    std::string folder = TOOLKIT_WINDOW_APP;
    folder = folder.substr(0, folder.rfind('/'));
    EXPECT_EQ(run.value("folder "), folder);
    EXPECT_EQ(run.value("data "), folder + "/data/x.png");

    // setup, update once, the window's size once, then update and draw in turn; the
    // update of the last frame ends the program.
    std::vector<std::string> kinds;
    for (const std::string& l : run.lines)
        if (l.rfind("folder ", 0) != 0 && l.rfind("data ", 0) != 0) kinds.push_back(l.substr(0, l.find(' ')));
    std::vector<std::string> expected = {"setup", "update", "windowResized"};
    for (int i = 0; i < frames; i++) {
        expected.push_back("update");
        expected.push_back("draw");
    }
    for (const char* end : {"update", "soundShutdown", "exit", "destroyed"}) expected.push_back(end);
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(run.value("setup "), "1024x768");
    EXPECT_EQ(run.value("windowResized "), "1024x768");
    EXPECT_EQ(run.value("draw "), "0");

    // Frame pacing at 60 per second: at least 16 ms from one frame's update to the next.
    std::vector<long> times;
    for (const std::string& l : run.lines)
        if (l.rfind("update ", 0) == 0) times.push_back(std::stol(l.substr(7)));
    ASSERT_EQ(times.size(), size_t(frames + 2));
    for (size_t i = 2; i < times.size(); i++) EXPECT_GE(times[i] - times[i - 1], 16) << "frame " << i;
}

TEST_F(ToolkitWindow, PassesMouseAndKeysAndLeavesOnEscapeThroughTheExitHandler) {
    AppRun run = runApp(xvfb->display, "keys",
                        {{"draw 2",
                          "mousemove --window %1 10 20 mousedown 1 mousemove --window %1 40 50 mouseup 1 "
                          "mousemove --window %1 60 70 click 3 click 2",
                          "key a key Escape"}});
    EXPECT_EQ(run.status, 0);
    for (const char* line :
         {"mousePressed 10 20 0", "mouseDragged 40 50 0", "mouseReleased 40 50 0", "mousePressed 60 70 2",
          "mouseReleased 60 70 2", "mousePressed 60 70 1", "keyPressed 97", "keyReleased 97"})
        EXPECT_EQ(run.count(line), 1) << line;
    EXPECT_LT(run.indexOf("mousePressed 10 20 0"), run.indexOf("mouseDragged 40 50 0"));
    EXPECT_LT(run.indexOf("mouseDragged 40 50 0"), run.indexOf("mouseReleased 40 50 0"));

    // Escape reaches the app first; then the sound shuts down, then the app's exit, once.
    ASSERT_GE(run.lines.size(), 4u);
    std::vector<std::string> last(run.lines.end() - 4, run.lines.end());
    EXPECT_EQ(last, (std::vector<std::string>{"keyPressed 27", "soundShutdown", "exit", "destroyed"}));
    EXPECT_EQ(run.count("exit"), 1);
}

// A wheel's notches (X buttons 4 to 7) are no presses, also in the middle of a drag; a key
// held down while X repeats it is one press and one release, a special key too.
TEST_F(ToolkitWindow, AWheelIsNoButtonAndAHeldKeyIsOnePressAndOneRelease) {
    AppRun run = runApp(xvfb->display, "keys",
                        {{"draw 2",
                          "mousemove --window %1 60 70 click 4 click 5 click 6 click 7 mousedown 1 click 4 "
                          "mousemove --window %1 80 90 click 5 mouseup 1",
                          "keydown a sleep 1.5 keyup a keydown Left sleep 1.5 keyup Left key Escape"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.count("mousePressed "), 1);
    EXPECT_EQ(run.count("mousePressed 60 70 0"), 1);
    EXPECT_EQ(run.count("mouseReleased "), 1);
    EXPECT_EQ(run.count("mouseReleased 80 90 0"), 1);
    const int left = 100 | 0x100;  // GLUT_KEY_LEFT | OF_KEY_MODIFIER
    for (int key : {int('a'), left}) {
        EXPECT_EQ(run.count("keyPressed " + std::to_string(key)), 1) << key;
        EXPECT_EQ(run.count("keyReleased " + std::to_string(key)), 1) << key;
    }
}

TEST_F(ToolkitWindow, ATerminationSignalLeavesThroughTheExitHandlerToo) {
    AppRun run = runApp(xvfb->display, "term 3");
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.lines.size(), 3u);
    std::vector<std::string> last(run.lines.end() - 3, run.lines.end());
    EXPECT_EQ(last, (std::vector<std::string>{"soundShutdown", "exit", "destroyed"}));
}

TEST_F(ToolkitWindow, SurvivesATinyAndAnUnmappedWindow) {
    AppRun run = runApp(xvfb->display, "keys",
                        {{"draw 2", "windowsize %1 1 1", ""},
                         {"windowResized 1x1",
                          "sleep 0.2 windowunmap --sync %1 sleep 0.3 windowmap --sync %1 "
                          "windowsize %1 1024 768",
                          ""},
                         {"windowResized 1024x768", "", "key Escape"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.count("windowResized 1x1"), 1);
    EXPECT_EQ(run.count("windowResized 1024x768"), 2);
    EXPECT_EQ(run.count("exit"), 1);
}

struct Pixel {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& o, const Pixel& p) { return o << "(" << p.r << "," << p.g << "," << p.b << ")"; }

Pixel at(const ofImage& image, int x, int y) {
    const uint8_t* p = image.getPixels().data() + (size_t(y) * int(image.getWidth()) + x) * image.getBytesPerPixel();
    return {p[0], p[1], p[2]};
}

// The picture the app draws, probed where each shape leaves no doubt.
void expectKnownFrame(const ofImage& image) {
    ASSERT_EQ(image.getWidth(), 1024);
    ASSERT_EQ(image.getHeight(), 768);
    const Pixel background{0, 0, 64}, red{255, 0, 0}, pink{255, 128, 128}, green{0, 255, 0}, yellow{255, 255, 0},
        white{255, 255, 255};
    struct Probe {
        int x, y;
        Pixel expected;
        const char* what;
    } probes[] = {
        {2, 2, background, "top left corner"},
        {1020, 764, background, "bottom right corner"},
        {40, 50, red, "red rectangle"},
        {21, 21, red, "red rectangle, top-left inside"},
        {18, 50, background, "left of the rectangle"},
        {100, 50, pink, "half-transparent white over red"},
        {300, 100, green, "circle centre"},
        {300, 145, green, "inside the circle's rim"},
        {300, 156, background, "outside the circle"},
        {500, 300, yellow, "star centre"},
        {int(500 + 90 * std::cos(0.3927)), int(300 + 90 * std::sin(0.3927)), yellow, "near a star point"},
        {560, 300, background, "in a notch of the star, inside its hull"},
        {int(500 + 60 * std::cos(2 * 0.3927)), int(300 + 60 * std::sin(2 * 0.3927)), background, "another notch"},
        {200, 400, white, "line, on it"},
        {200, 405, background, "line, below its width"},
        {200, 520, white, "ring, top"},
        {280, 600, white, "ring, right"},
        {200, 600, background, "inside the ring"},
        {200, 510, background, "outside the ring"},
        {705, 500, {0, 0, 255}, "image, top row"},
        {705, 499, background, "above the image"},
        {705, 501, white, "image, second row"},
        {705, 507, white, "image, bottom row"},
        {705, 508, background, "below the image"},
        {700, 503, white, "image, left column"},
        {699, 503, background, "left of the image"},
        {715, 503, white, "image, right column"},
        {716, 503, background, "right of the image"},
    };
    for (const Probe& p : probes) {
        Pixel got = at(image, p.x, p.y);
        EXPECT_TRUE(std::abs(got.r - p.expected.r) <= 2 && std::abs(got.g - p.expected.g) <= 2 &&
                    std::abs(got.b - p.expected.b) <= 2)
            << p.what << " at " << p.x << "," << p.y << ": " << got << " instead of " << p.expected;
    }
}

// The file the app said it saved holds the known picture.
void expectSavedKnownFrame(const AppRun& run) {
    const std::string file = run.value("saved ");
    ASSERT_FALSE(file.empty());
    ofImage saved;
    ASSERT_TRUE(saved.loadImage(file));
    expectKnownFrame(saved);
}

TEST_F(ToolkitWindow, ADrawnFrameGrabbedAndSavedMatchesWhatWasDrawn) {
    AppRun run = runApp(xvfb->display, "frame 4");
    ASSERT_EQ(run.status, 0);
    expectSavedKnownFrame(run);
    // Made in the frames, gone when the program leaves (a name never seen counts as kept).
    EXPECT_EQ(run.value("gl objects kept:"), " none");
}

TEST_F(ToolkitWindow, AGrabBetweenFramesReadsTheFrameShown) {
    AppRun run = runApp(
        xvfb->display, "keys",
        {{"draw 3", "", "key s"}, {"saved " + std::string(TOOLKIT_WINDOW_DATA) + "/between.png", "", "key Escape"}});
    ASSERT_EQ(run.status, 0);
    expectSavedKnownFrame(run);
}

}  // namespace
