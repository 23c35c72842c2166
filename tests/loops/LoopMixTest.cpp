/*
 * Mixes every drum, bass and lead file (4 × 4 × 5 = 80 trios) at volume 1.5, sample by sample. It
 * records the worst fraction of samples beyond ±1 and the quietest mix RMS as test properties,
 * then bounds both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioBuffer.h"
#include "Levels.h"
#include "LoopFiles.h"

using namespace audioanalysis;

namespace {

// A pot at its loudest: one drum, one bass and one lead loop, each at volume 1.5, started together.
TEST(LoopMix, ThreeLoopsAtFullVolumeAreLoudButRarelyClip) {
    std::vector<AudioBuffer> drums, basses, leads;
    for (const LoopFile& f : loopFiles()) {
        auto buffer = AudioBuffer::read(f.path());
        // One unreadable file stops the whole test, because every combination needs all of its
        // parts.
        ASSERT_TRUE(buffer) << f.path();
        (f.kind == LoopFile::drums ? drums : f.kind == LoopFile::bass ? basses : leads).push_back(std::move(*buffer));
    }
    const float volume = 1.5f;
    double worstClipped = 0.0, quietest = 0.0;
    for (const AudioBuffer& d : drums)
        for (const AudioBuffer& b : basses)
            for (const AudioBuffer& l : leads) {
                // The mixes are aligned from their first sample and cut to the shortest file's
                // length.
                const size_t n = std::min({d.samples.size(), b.samples.size(), l.samples.size()});
                size_t clipped = 0;
                double sum = 0.0;
                for (size_t i = 0; i < n; ++i) {
                    const float s = volume * (d.samples[i] + b.samples[i] + l.samples[i]);
                    clipped += std::fabs(s) > 1.0f;
                    sum += double(s) * s;
                }
                worstClipped = std::max(worstClipped, double(clipped) / double(n));
                const double mixRms = toDb(std::sqrt(sum / double(n)));
                // 0.0 marks "nothing measured yet", and the first trio's RMS replaces it.
                quietest = quietest == 0.0 ? mixRms : std::min(quietest, mixRms);
            }
    RecordProperty("worst_clipped_fraction", std::to_string(worstClipped));
    RecordProperty("quietest_mix_rms_dbfs", std::to_string(quietest));
    // The whole test allows a fraction of 2e-4, about 17.6 of the 88200 interleaved samples in
    // each second.
    EXPECT_LT(worstClipped, 2e-4);  // a few samples a second, where peaks of all three meet
    EXPECT_GT(quietest, -20.0);
}

}  // namespace
