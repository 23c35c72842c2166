/*
 * Tests the toolkit's logger: each line reads "OF: LEVEL: text", going to standard output for
 * verbose, notice and warning and to standard error for error and fatal error. Messages below the
 * threshold, warning unless ofSetLogLevel changes it, are dropped, and the silent level prints
 * nothing. TearDown puts the threshold back to warning because it is program-wide, and later tests
 * rely on it.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofLog.h"

namespace {

struct Printed {
    std::string out, err;
};

// Captures both streams around f, so a test can tell which stream each line went to.
template <typename F>
Printed capture(F f) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f();
    Printed p;
    p.err = ::testing::internal::GetCapturedStderr();
    p.out = ::testing::internal::GetCapturedStdout();
    return p;
}

struct ToolkitLog : ::testing::Test {
    void TearDown() override { ofSetLogLevel(OF_LOG_WARNING); }
};

TEST_F(ToolkitLog, TheThresholdIsWarningUntilChanged) { EXPECT_EQ(ofGetLogLevel(), OF_LOG_WARNING); }

TEST_F(ToolkitLog, LinesNameTheLevelAndGoToTheirStream) {
    // Lowest threshold, so every level below is printed and only its stream is under test.
    ofSetLogLevel(OF_LOG_VERBOSE);
    struct Case {
        ofLogLevel level;
        std::string out, err;
    } cases[] = {
        {OF_LOG_VERBOSE, "OF: VERBOSE: text\n", ""},         {OF_LOG_NOTICE, "OF: NOTICE: text\n", ""},
        {OF_LOG_WARNING, "OF: WARNING: text\n", ""},         {OF_LOG_ERROR, "", "OF: ERROR: text\n"},
        {OF_LOG_FATAL_ERROR, "", "OF: FATAL_ERROR: text\n"}, {OF_LOG_SILENT, "", ""},
    };
    for (const Case& c : cases) {
        Printed p = capture([&] { ofLog(c.level, "text"); });
        EXPECT_EQ(p.out, c.out) << c.level;
        EXPECT_EQ(p.err, c.err) << c.level;
    }
}

TEST_F(ToolkitLog, MessagesBelowTheThresholdAreNotPrinted) {
    Printed p = capture([] {
        ofLog(OF_LOG_VERBOSE, "hidden");
        // Notice is below the default threshold of warning, so it is dropped like verbose.
        ofLog(OF_LOG_NOTICE, "Loop beat is %d", 3);
        ofLog(OF_LOG_WARNING, "shown");
    });
    EXPECT_EQ(p.out, "OF: WARNING: shown\n");
    ofSetLogLevel(OF_LOG_SILENT);
    // With the threshold at silent, even a fatal error prints nothing.
    p = capture([] { ofLog(OF_LOG_FATAL_ERROR, "hidden"); });
    EXPECT_EQ(p.err, "");
}

TEST_F(ToolkitLog, ThePrintfFormFormatsLongTexts) {
    std::string longName(5000, 'x');
    Printed p =
        capture([&] { ofLog(OF_LOG_ERROR, "ofFmodSoundPlayer: Could not load sound file %s", longName.c_str()); });
    // The whole 5000-character argument must appear, with nothing cut off.
    EXPECT_EQ(p.err, "OF: ERROR: ofFmodSoundPlayer: Could not load sound file " + longName + "\n");
    // "%%" in the format gives one percent sign.
    p = capture([] { ofLog(OF_LOG_WARNING, "%d%%", 50); });
    EXPECT_EQ(p.out, "OF: WARNING: 50%\n");
}

TEST_F(ToolkitLog, LinesFromManyThreadsStayWhole) {
    const int threads = 8, lines = 200;
    std::string text(100, 'y');
    Printed p = capture([&] {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; t++)
            pool.emplace_back([&, t] {
                for (int i = 0; i < lines; i++) ofLog(OF_LOG_WARNING, "%d %s", t, text.c_str());
            });
        for (std::thread& t : pool) t.join();
    });
    std::istringstream in(p.out);
    std::string line;
    int count = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        // Each line must start with the prefix and end with the full 100-character text; two
        // threads writing into one line would break one or the other.
        ASSERT_EQ(line.substr(line.size() - text.size()), text);
        ASSERT_EQ(line.substr(0, 13), "OF: WARNING: ");
        seen.insert(line);
        count++;
    }
    EXPECT_EQ(count, threads * lines);
    // Lines differ only by thread number, so exactly 8 distinct lines show none was altered.
    EXPECT_EQ(seen.size(), size_t(threads));
}

}  // namespace
