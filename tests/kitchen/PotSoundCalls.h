#pragma once
// The pot and loop tests against the recording stand-in of the sound library: a data root
// of their own, a fresh recording per test and the sound system closed after it.
#include <string>
#include <vector>

#include "PotTestSupport.h"
#include "fmodRecorder.h"
#include "ofSoundPlayer.h"

namespace pottest {

using Calls = std::vector<std::string>;

class SoundCallsFixture : public KitchenFixture {
protected:
    void SetUp() override {
        KitchenFixture::SetUp();
        ofSetDataPathRoot("/kitchen/data/");
        resetFmodRecorder();
    }
    void TearDown() override {
        ofSoundShutdown();
        resetFmodRecorder();
        KitchenFixture::TearDown();
    }

    // For each case of a table: the system closed, handles numbered from 1 again.
    static void freshRecording() {
        ofSoundShutdown();
        resetFmodRecorder();
    }

    // The calls since the last take whose text starts with one of the prefixes.
    static Calls take(std::initializer_list<const char*> prefixes) {
        Calls out;
        for (const std::string& call : takeFmodCalls())
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }
    static int countOf(const Calls& calls, const std::string& prefix) {
        int n = 0;
        for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }
};

}  // namespace pottest
