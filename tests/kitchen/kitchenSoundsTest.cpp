// The kitchen's loops against the real engine (silent output): every sound that a drop
// creates is released exactly once, whether a newer loop replaces it, the kitchen exits,
// restarts or goes. The two engine calls are counted through the linker's --wrap.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fmod.h"
#include "metaphorKitchen.h"
#include "ofMain.h"
#include "ofxMirelBeatNode.h"
#include "toneFiles.h"

namespace {

// Counts successful creations for each sound handle in this process, and is cleared before every
// kitchen is built.
std::map<FMOD_SOUND*, int> created;
// Counts every release call for each handle, whatever the engine returns, so a second release of
// the same handle shows up as 2.
std::map<FMOD_SOUND*, int> released;

}  // namespace

extern "C" {
// The linker's --wrap sends the kitchen's calls to the __wrap_ functions below, which forward to
// these __real_ symbols so the engine still does the work.
FMOD_RESULT __real_FMOD_System_CreateSound(FMOD_SYSTEM*, const char*, FMOD_MODE, FMOD_CREATESOUNDEXINFO*, FMOD_SOUND**);
FMOD_RESULT __real_FMOD_Sound_Release(FMOD_SOUND*);

FMOD_RESULT __wrap_FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode,
                                           FMOD_CREATESOUNDEXINFO* exinfo, FMOD_SOUND** sound) {
    const FMOD_RESULT result = __real_FMOD_System_CreateSound(system, name, mode, exinfo, sound);
    // Only a creation that succeeded and produced a handle is counted, so a load that fails is
    // never expected to be released.
    if (result == FMOD_OK && sound && *sound) ++created[*sound];
    return result;
}

FMOD_RESULT __wrap_FMOD_Sound_Release(FMOD_SOUND* sound) {
    // The release is counted before it is forwarded, so a second release of the same handle is
    // still recorded even if the engine rejects it.
    ++released[sound];
    return __real_FMOD_Sound_Release(sound);
}
}

namespace {

using namespace MirelHelpers;

class KitchenSoundsTest : public ::testing::Test {
protected:
    // Selects silent output once for the whole suite, before any test's kitchen calls setup; the
    // final 1 overwrites any value already in the environment.
    static void SetUpTestSuite() { setenv("KITCHEN_AUDIO_OUTPUT", "null", 1); }

    void SetUp() override {
        ofSetWindowSizeForTesting(1024, 768);
        ofSetElapsedTimeMillisForTesting(0);
        ofSetAppPtr(nullptr);
        ToneFile loop = tone(4800);
        // A folder named after the process id keeps concurrent runs from sharing or deleting each
        // other's tone file.
        loop.path = freshFolder("kitchen-sounds-" + std::to_string(getpid())) + "loop.wav";
        file = writeTone(loop);
        // The counts are cleared before the kitchen is built, so sounds created by setup count
        // against this test as well.
        created.clear();
        released.clear();
        kitchen = std::make_unique<metaphorKitchen>();
        kitchen->setup();
    }
    void TearDown() override {
        ofSetElapsedTimeMillisForTesting(-1);
        std::filesystem::remove_all(std::filesystem::path(file).parent_path());
    }

    // Does what a user does when dropping a menu leaf: the copy is put on the menu's dragged list
    // and then released at the same pixel, so the kitchen drops it into any pot there.
    void drop(MIREL_LOOPTYPE type, float x, float y) {
        auto* copy = new ofxMirelBeatNode(ofColor(255, 0, 0), file, -1, type, 32);
        copy->setRadius(60);
        copy->setOrigin(ofVec3f(x, y, 0), true);
        kitchen->menu.getDraggedNodes().push_back(copy);
        kitchen->mouseTouchUp(x, y, true, 0, 0);
    }
    void beatAt(long millis) {
        ofSetElapsedTimeMillisForTesting(millis);
        kitchen->update();
    }
    static int count(const std::map<FMOD_SOUND*, int>& calls) {
        int n = 0;
        for (const auto& call : calls) n += call.second;
        return n;
    }
    // Checks that every created handle was created once and released exactly once. Comparing the
    // map sizes also catches a release of a handle that was never counted as created.
    static void expectEachCreatedReleasedOnce() {
        for (const auto& sound : created) {
            EXPECT_EQ(sound.second, 1);
            // A handle with no release entry reads as 0 here instead of making at() throw.
            EXPECT_EQ(released.count(sound.first) ? released.at(sound.first) : 0, 1);
        }
        EXPECT_EQ(released.size(), created.size());
    }

    std::string file;
    std::unique_ptr<metaphorKitchen> kitchen;
};

TEST_F(KitchenSoundsTest, AReplacedLoopAndTheLoopsAtARestartAreReleasedOnce) {
    drop(LOOP_DRUMS, 512, 256);
    drop(LOOP_BASS, 520, 260);
    beatAt(500);  // both start
    drop(LOOP_DRUMS, 500, 250);
    // One sound per drop gives 3. This is an ASSERT because every release count that follows is
    // measured against these three.
    ASSERT_EQ(count(created), 3);
    EXPECT_EQ(count(released), 0);

    beatAt(1000);  // the newer drum loop replaces the older
    EXPECT_EQ(count(released), 1);

    kitchen->exit();
    kitchen->setup();
    // The replaced drum loop was already released; exit releases the bass loop and the newer drum
    // loop, making 1 + 2 = 3.
    EXPECT_EQ(count(released), 3);
    // Destroying the kitchen after its exit must release nothing more, or the per-handle check
    // below would read 2.
    kitchen.reset();
    expectEachCreatedReleasedOnce();
}

TEST_F(KitchenSoundsTest, ALoopTakenOutOfItsPotAndThoseLeftAtTheEndAreReleasedOnce) {
    drop(LOOP_LEAD, 512, 256);
    drop(LOOP_DRUMS, 600, 300);
    beatAt(500);

    // Grab the lead loop, carry it over the rim and let go.
    kitchen->mouseTouchDown(512, 256, true, 0, 0);
    // Moves in 8-pixel steps from 256 down to -16, so the held loop follows the touch up and past
    // the top edge before the release at -20.
    for (float y = 256; y >= -20; y -= 8) kitchen->mouseTouchMoved(512, y, true, 0, 0);
    kitchen->mouseTouchUp(512, -20, true, 0, 0);
    EXPECT_TRUE(kitchen->stoves[0].pot.getLead().empty());
    // Only the lead loop is released when it is taken out; the drum loop stays in its pot until
    // exit.
    EXPECT_EQ(count(released), 1);

    kitchen->exit();
    kitchen.reset();
    expectEachCreatedReleasedOnce();
}

}  // namespace
