/*
 * Tests image loading, saving, drawing, resizing and screen grabbing. Each test gets its own
 * temporary folder as the data path root, so a relative name such as "a.png" lands there, and a
 * recording renderer for draw calls; TearDown restores the earlier root and deletes the folder.
 * The save tests expect a save to write to "<name>.part" and put it in place of the target only
 * when complete, so a failed save leaves neither a cut file nor a part behind and says why on
 * standard error. Logged warnings go to standard output, errors to standard error.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"

namespace {

struct ToolkitImage : ::testing::Test {
    // Read when the fixture is built, before SetUp changes the root, so TearDown can put it back.
    std::string saved = ofGetDataPathRoot();
    std::string folder;
    ofRecordingRenderer recorder;

    void SetUp() override {
        // mkdtemp replaces the X's in place and creates the folder; on failure the ASSERT ends
        // SetUp and the test.
        char pattern[] = "/tmp/toolkit-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ofSetDataPathRoot(folder);
        ofResetStyle();
        ofSetRenderer(&recorder);
    }
    void TearDown() override {
        ofSetRenderer(nullptr);
        ofSetDataPathRoot(saved);
        std::string rm = "rm -rf " + folder;
        EXPECT_EQ(std::system(rm.c_str()), 0);
    }

    // A picture whose every byte differs from its neighbours, so a flip or a channel
    // swap shows.
    static std::vector<uint8_t> pattern(int w, int h, int channels) {
        std::vector<uint8_t> p(size_t(w) * h * channels);
        // Byte i holds i*37 + i/7 cut to 8 bits: byte 1 is 37, byte 7 is 259 + 1 = 260, i.e. 4, so
        // neighbours differ and a flip or channel swap changes the comparison.
        for (size_t i = 0; i < p.size(); i++) p[i] = uint8_t(i * 37 + i / 7);
        return p;
    }
    // Names are relative to the test's folder; access with F_OK only checks that something is
    // there.
    bool exists(const std::string& name) { return access((folder + "/" + name).c_str(), F_OK) == 0; }
};

TEST_F(ToolkitImage, LosslessFormatsRoundTripEveryPixel) {
    struct Case {
        const char* name;
        ofImageType type;
        int channels;
    } cases[] = {
        {"rgba.png", OF_IMAGE_COLOR_ALPHA, 4},
        {"rgb.png", OF_IMAGE_COLOR, 3},
        {"grey.png", OF_IMAGE_GRAYSCALE, 1},
        {"rgb.bmp", OF_IMAGE_COLOR, 3},
    };
    for (const Case& c : cases) {
        // Seven pixels wide gives rows of 7, 21 or 28 bytes, so a format that pads rows, as BMP
        // pads them to multiples of 4 bytes, must drop the padding on load for the bytes to match.
        std::vector<uint8_t> p = pattern(7, 5, c.channels);
        ofImage out;
        out.setFromPixels(p.data(), 7, 5, c.type);
        ASSERT_TRUE(out.saveImage(c.name)) << c.name;
        ofImage in;
        ASSERT_TRUE(in.loadImage(c.name)) << c.name;
        EXPECT_EQ(in.getWidth(), 7);
        EXPECT_EQ(in.getHeight(), 5);
        EXPECT_EQ(in.getImageType(), c.type) << c.name;
        // An exact comparison of every byte: any loss or reordering fails.
        EXPECT_EQ(in.getPixels(), p) << c.name;
    }
}

TEST_F(ToolkitImage, JpegKeepsColoursCloselyAndDropsAlpha) {
    ofImage out;
    // setFromPixels below replaces what allocate made, type and size alike.
    out.allocate(32, 16, OF_IMAGE_COLOR_ALPHA);
    std::vector<uint8_t> p(32 * 16 * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = 200;
        p[i + 1] = 40;
        p[i + 2] = 90;
        p[i + 3] = 10;
    }
    out.setFromPixels(p.data(), 32, 16, OF_IMAGE_COLOR_ALPHA);
    // JPEG has no alpha channel, so the image loads back as three-channel colour; were alpha
    // multiplied in, 200 with alpha 10 would come back near 8 and miss the tolerance of 3 by far.
    ASSERT_TRUE(out.saveImage("photo.jpg", OF_IMAGE_QUALITY_BEST));
    ofImage in;
    ASSERT_TRUE(in.loadImage("photo.jpg"));
    EXPECT_EQ(in.getImageType(), OF_IMAGE_COLOR);
    // Steps of 3, because the loaded pixels hold three channels, not the four that were saved.
    for (size_t i = 0; i < in.getPixels().size(); i += 3) {
        ASSERT_NEAR(in.getPixels()[i], 200, 3);
        ASSERT_NEAR(in.getPixels()[i + 1], 40, 3);
        ASSERT_NEAR(in.getPixels()[i + 2], 90, 3);
    }
}

TEST_F(ToolkitImage, AFailedLoadSaysSoAndLeavesTheImageEmpty) {
    ofImage image;
    image.allocate(4, 4, OF_IMAGE_COLOR);
    FILE* junk = std::fopen((folder + "/junk.png").c_str(), "w");
    ASSERT_NE(junk, nullptr);
    std::fputs("not a picture", junk);
    std::fclose(junk);
    // A missing file and a file that is there but is no picture: both must give the same error
    // line and leave the image empty.
    for (const char* name : {"images/orvan_logo.png", "junk.png"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(image.loadImage(name));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("OF: ERROR: Couldn't load image from ") + name + "\n");
        // The 4x4 allocation from before the load is gone after the failed load.
        EXPECT_FALSE(image.isAllocated());
        EXPECT_EQ(image.getWidth(), 0);
    }
}

TEST_F(ToolkitImage, DrawingAnEmptyImageWarnsAndDrawsNothing) {
    ofImage empty;
    ::testing::internal::CaptureStdout();
    empty.draw(1, 2);
    std::string out = ::testing::internal::GetCapturedStdout();
    // rfind from position 0 checks only that the output starts with the warning prefix; the rest
    // of the text is free.
    EXPECT_EQ(out.rfind("OF: WARNING: ", 0), 0u) << out;
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(ToolkitImage, DrawingGoesToTheRendererAtItsOwnSize) {
    ofImage image;
    image.allocate(30, 20, OF_IMAGE_COLOR);
    ofSetHexColor(0xFFFFFF);
    // A fractional position is passed on unchanged, and the size recorded is the image's own
    // 30x20.
    image.draw(361.5f, 10);
    // With a size given, the recorded size is the asked 60x40.
    image.draw(0, 0, 60, 40);
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].kind, ofRecordingRenderer::IMAGE);
    EXPECT_EQ(recorder.commands[0].points[0], ofVec3f(361.5f, 10));
    EXPECT_EQ(recorder.commands[0].w, 30);
    EXPECT_EQ(recorder.commands[0].h, 20);
    // The colour recorded is the current style's, set to white just before.
    EXPECT_EQ(recorder.commands[0].style.color, ofColor(255, 255, 255));
    EXPECT_EQ(recorder.commands[1].w, 60);
}

TEST_F(ToolkitImage, SavingPicksTheFormatFromTheExtension) {
    ofImage image;
    image.allocate(8, 8, OF_IMAGE_COLOR);
    ASSERT_TRUE(image.saveImage("a.png"));
    ASSERT_TRUE(image.saveImage("a.jpg"));
    ofImage in;
    // Loading the PNG back shows the file is whole, beyond its first bytes.
    ASSERT_TRUE(in.loadImage("a.png"));
    FILE* f = std::fopen((folder + "/a.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[4] = {};
    ASSERT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    // Bytes 1 to 3 of a PNG signature spell "PNG", and a JPEG starts with FF D8, so each file was
    // written in the format its extension names.
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    f = std::fopen((folder + "/a.jpg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(magic, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);

    ::testing::internal::CaptureStderr();
    // An unknown extension fails with an error line and writes no file.
    EXPECT_FALSE(image.saveImage("a.unknownformat"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("OF: ERROR: "), std::string::npos);
    EXPECT_FALSE(exists("a.unknownformat"));
}

TEST_F(ToolkitImage, AFailedSaveSaysSoAndLeavesNoFile) {
    ofImage image;
    image.allocate(8, 8, OF_IMAGE_COLOR);
    ::testing::internal::CaptureStderr();
    // A save does not create missing folders.
    EXPECT_FALSE(image.saveImage("no-such-folder/a.png"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("OF: ERROR: "), std::string::npos);
    EXPECT_FALSE(exists("no-such-folder"));
    // A successful save leaves no part file behind.
    ASSERT_TRUE(image.saveImage("a.png"));
    EXPECT_FALSE(exists("a.png.part"));
}

// What stands at the part file's name is not this save's: it is neither written through
// (a link to a file outside the folder) nor waited on (a FIFO no one reads), and the save
// says why it failed.
TEST_F(ToolkitImage, APartNameTakenByALinkOrAFifoIsRefusedAtOnce) {
    namespace fs = std::filesystem;
    // Holds 13 bytes, "not a picture"; the size is checked after each save to show it was not
    // written through a link.
    const std::string outside = folder + "/outside.txt";
    {
        std::FILE* f = std::fopen(outside.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    const struct {
        const char* name;
        std::function<int(const std::string&)> make;
    } takers[] = {
        {"a link to a file outside", [&](const std::string& at) { return symlink(outside.c_str(), at.c_str()); }},
        {"a link to nothing",
         [&](const std::string& at) { return symlink((folder + "/nothing").c_str(), at.c_str()); }},
        {"a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0644); }},
    };
    ofImage image;
    image.allocate(8, 8, OF_IMAGE_COLOR);
    for (const auto& taker : takers) {
        const std::string part = folder + "/shot.png.part";
        ASSERT_EQ(taker.make(part), 0) << taker.name;
        ::testing::internal::CaptureStderr();
        // Run on another thread with a time limit, since a save that opened the FIFO for writing
        // would block until some reader appears.
        auto save = std::async(std::launch::async, [&] { return image.saveImage("shot.png"); });
        const bool returned = save.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Opening the FIFO for reading without blocking gives a stuck writer its reader, so the
        // get() below cannot hang the test.
        if (!returned) close(open(part.c_str(), O_RDONLY | O_NONBLOCK));  // lets a writer that waits go on
        const bool saved = save.get();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(returned) << "the save waited on " << taker.name << " for 5 s";
        EXPECT_FALSE(saved) << taker.name;
        // "File exists" is the text for EEXIST, which an exclusive create returns for any name
        // already taken, a dangling link included; the message names the target, not the part.
        EXPECT_EQ(said,
                  "OF: ERROR: ofImage: saveImage(): couldn't save image to " + folder + "/shot.png: File exists\n")
            << taker.name;
        EXPECT_EQ(fs::file_size(outside), 13u) << "the file outside, after the save with " << taker.name;
        EXPECT_FALSE(exists("shot.png")) << taker.name;
        // is_symlink is asked apart because exists follows the link and is false for the link to
        // nothing.
        ASSERT_TRUE(fs::is_symlink(part) || fs::exists(part)) << "the save took away " << taker.name;
        // Cleared so the next taker can be made under the same name.
        fs::remove(part);
    }
}

// A folder under the target's name: the rename fails, which the save says, and it leaves
// no part file behind.
TEST_F(ToolkitImage, ARenameThatFailsIsSaidAndLeavesNoPart) {
    // rename fails with "Is a directory" when the target name is a directory and the source is a
    // file.
    std::filesystem::create_directory(folder + "/shot.png");
    ofImage image;
    image.allocate(8, 8, OF_IMAGE_COLOR);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image.saveImage("shot.png"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "OF: ERROR: ofImage: saveImage(): couldn't save image to " + folder + "/shot.png: Is a directory\n");
    // After the failed rename the part file is removed too.
    EXPECT_FALSE(exists("shot.png.part"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/shot.png"));
}

// A disk that fills up part way through a save, made by the limit on the size of the files
// this process may write: the writes fail as on a full disk, at the chosen byte.
struct FileSizeLimit {
    // Only the soft limit changes, the hard one stays, so the destructor can restore the saved
    // values; writes past the limit then fail with EFBIG.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    }
    // Runs when the object leaves the lambda in the test, before stderrOf restores the standard
    // error stream.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
    }
    rlimit saved{};
};

// What standard error received meanwhile, through a pipe, which the file size limit leaves alone.
template <class Action>
std::string stderrOf(Action action) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    // Flushing before the swap keeps earlier buffered text out of the pipe; flushing after the
    // action sends all of its text into it.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    // Standard error becomes the pipe's only write end, so once it is restored the pipe has no
    // writer and the read loop below ends at end of file.
    close(ends[1]);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string said;
    char chunk[512];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(got));
    close(ends[0]);
    return said;
}

TEST_F(ToolkitImage, ASaveThatRunsOutOfRoomSaysWhyAndLeavesTheEarlierFile) {
    // Noise, which no encoder makes small: the files are larger than a write buffer.
    ofImage before, after;
    // Each step's top 8 bits give a byte; the seed carries on into the second image, so the two
    // pictures differ.
    uint32_t seed = 1;
    for (ofImage* image : {&before, &after}) {
        std::vector<uint8_t> noise(64 * 48 * 3);
        for (uint8_t& v : noise) v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        image->setFromPixels(noise.data(), 64, 48, OF_IMAGE_COLOR);
    }
    ASSERT_TRUE(before.saveImage("shot.png"));
    const auto whole = std::filesystem::file_size(folder + "/shot.png");
    // 64*48*3 = 9216 bytes of noise keep the PNG above 8000 bytes, so the limits below cut it at
    // the start, the middle and the last byte.
    ASSERT_GT(whole, 8000u);
    // No room at all, room for the start of the file, for all but its last byte.
    for (rlim_t room : {rlim_t(0), rlim_t(100), rlim_t(whole / 2), rlim_t(whole - 1)}) {
        bool saved;
        const std::string said = stderrOf([&] {
            FileSizeLimit full(room);
            // `||` runs the second save only if the first fails, which is what both saves must do;
            // had the first succeeded, the second line would be missing from the captured text.
            saved = before.saveImage("new.png") || after.saveImage("shot.png");
        });
        EXPECT_FALSE(saved) << "with room for " << room << " of " << whole << " bytes";
        // "File too large" is the text for EFBIG: each save reports the error of the write that
        // hit the limit.
        EXPECT_EQ(said, "OF: ERROR: ofImage: saveImage(): couldn't save image to " + folder +
                            "/new.png: File too large\n"
                            "OF: ERROR: ofImage: saveImage(): couldn't save image to " +
                            folder + "/shot.png: File too large\n")
            << "with room for " << room << " of " << whole << " bytes";
        EXPECT_FALSE(exists("new.png")) << "a cut file under the name, with room for " << room;
        EXPECT_FALSE(exists("new.png.part"));
        EXPECT_FALSE(exists("shot.png.part"));
        ofImage earlier;
        // The target of the failed overwrite still loads as the earlier picture, byte for byte.
        ASSERT_TRUE(earlier.loadImage("shot.png")) << "the earlier picture was spoilt, with room for " << room;
        EXPECT_EQ(earlier.getPixels(), before.getPixels()) << "with room for " << room;
    }
}

TEST_F(ToolkitImage, APartLeftByAKilledSaveGoesAtTheNextSaveIntoItsFolder) {
    namespace fs = std::filesystem;
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // An old part of a picture is removed; a fresh one may belong to a save under way and stays; a
    // part of any other file stays however old.
    struct Part {
        const char* name;
        bool old;
        bool stays;
    } parts[] = {
        {"screenshot_20120105_09h03m07s.png.part", true, false},
        {"screenshot_20120105_09h03m08s.png.part", false, true},  // a save going on meanwhile
        {"notes.txt.part", true, true},                           // not a picture's
    };
    for (const Part& p : parts) {
        std::FILE* f = std::fopen((folder + "/" + p.name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("half a picture", f);
        std::fclose(f);
        // Only the old parts are backdated an hour, so their age is what sets them apart.
        if (p.old) fs::last_write_time(folder + "/" + p.name, hourAgo);
    }
    ofImage image;
    image.allocate(8, 8, OF_IMAGE_COLOR);
    // Saving into the same folder is what clears the old part.
    ASSERT_TRUE(image.saveImage("a.png"));
    for (const Part& p : parts) EXPECT_EQ(exists(p.name), p.stays) << p.name;
}

TEST_F(ToolkitImage, ResizeScalesBicubicallyToAnySize) {
    // Left half black, right half white: after scaling, the halves keep their colours
    // away from the edge, and the edge has in-between greys.
    int w = 40, h = 30;
    std::vector<uint8_t> p(size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) p[(size_t(y) * w + x) * 3 + c] = x < w / 2 ? 0 : 255;
    ofImage image;
    image.setFromPixels(p.data(), w, h, OF_IMAGE_COLOR);
    image.resize(400, 300);
    ASSERT_EQ(image.getWidth(), 400);
    ASSERT_EQ(image.getHeight(), 300);
    EXPECT_EQ(image.getImageType(), OF_IMAGE_COLOR);
    const std::vector<uint8_t>& q = image.getPixels();
    auto at = [&](int x, int y) { return q[(size_t(y) * 400 + x) * 3]; };
    // x = 20 and x = 380 lie well inside the black and white halves once scaled by 10.
    EXPECT_EQ(at(20, 150), 0);
    EXPECT_EQ(at(380, 150), 255);
    bool between = false;
    // The edge falls near x = 200; a grey strictly between 20 and 235 there shows interpolation
    // rather than picking the nearest pixel.
    for (int x = 190; x < 210; x++) between |= at(x, 150) > 20 && at(x, 150) < 235;
    EXPECT_TRUE(between);

    // Aspect ratio is not kept, and shrinking works as well.
    image.resize(3, 7);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 7);
    // 3 wide, 7 high and 3 channels make 63 bytes.
    EXPECT_EQ(image.getPixels().size(), 3u * 7 * 3);

    // A size of nothing is refused and changes nothing.
    ::testing::internal::CaptureStdout();
    // The refusal's output is captured and dropped; the 3x7 image must stay as it was.
    image.resize(0, 5);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.getWidth(), 3);
}

TEST_F(ToolkitImage, GrabbingWithoutAWindowGivesABlackImageOfTheAskedSize) {
    ofImage shot;
    shot.allocate(1024, 768, OF_IMAGE_COLOR);
    ::testing::internal::CaptureStdout();
    // Without a window the grab warns and fills the image with black at the asked size.
    shot.grabScreen(0, 0, 1024, 768);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("OF: WARNING: ", 0), 0u) << out;
    EXPECT_EQ(shot.getWidth(), 1024);
    EXPECT_EQ(shot.getImageType(), OF_IMAGE_COLOR);
    EXPECT_EQ(shot.getPixels(), std::vector<uint8_t>(1024 * 768 * 3, 0));
    shot.resize(400, 300);
    // A resized grab saves under a screenshot-style name like any other image.
    EXPECT_TRUE(shot.saveImage("screenshot_20120105_09h03m07s.png", OF_IMAGE_QUALITY_BEST));
    EXPECT_TRUE(exists("screenshot_20120105_09h03m07s.png"));
}

TEST_F(ToolkitImage, AllocateMakesBlackPixelsOfTheType) {
    struct Case {
        ofImageType type;
        int bytes;
    } cases[] = {{OF_IMAGE_GRAYSCALE, 1}, {OF_IMAGE_COLOR, 3}, {OF_IMAGE_COLOR_ALPHA, 4}};
    for (const Case& c : cases) {
        ofImage image;
        image.allocate(5, 6, c.type);
        EXPECT_EQ(image.getBytesPerPixel(), c.bytes);
        // allocate gives width × height × bytes per pixel, all zero: 30, 90 or 120 bytes here.
        EXPECT_EQ(image.getPixels(), std::vector<uint8_t>(size_t(5 * 6 * c.bytes), 0));
    }
}

}  // namespace
