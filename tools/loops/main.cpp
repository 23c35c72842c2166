// kitchen-loops SOUNDFONT OUTDIR: composes the instrument's thirteen loops, renders them with the
// soundfont and writes OUTDIR/<name>.aif, each 32 beats at 120 bpm, 44.1 kHz, 16-bit stereo.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Harmony.h"
#include "LoopCatalog.h"
#include "LoopMaster.h"
#include "LoopRenderer.h"

namespace {

constexpr int channels = LoopRenderer::channels;
// Frames in one loop, in integer arithmetic: with 32 beats, 32*60 = 1920, /120 = 16 seconds,
// *44100 = 705600 frames; the division by bpm comes before the multiplication by the sample rate.
constexpr long loopFrames = long(Harmony::beats) * 60 / LoopRenderer::bpm * LoopRenderer::sampleRate;

// One loop's result, written by its own worker thread and read only after every thread has joined.
struct Outcome {
    bool ok = false;
    std::string error;
    LoopMaster::Levels levels{};
};

// Renders one loop, folds the render back to loopFrames, sets a gain from the loop kind's target
// RMS and the peak ceiling, converts to 16-bit and writes the AIFF.
Outcome make(const Loop& loop, const LoopRenderer& renderer, const std::string& directory) {
    Outcome outcome;
    const LoopRenderer::Rendered rendered = renderer.render(loop, loopFrames, outcome.error);
    // Empty samples mean render failed and already set outcome.error, so ok stays false.
    if (rendered.samples.empty()) return outcome;
    const std::vector<float> folded = LoopMaster::fold(rendered.samples, rendered.firstFrame, loopFrames, channels);
    const double gain = LoopMaster::gainDb(folded, LoopCatalog::targetRmsDb(loop.kind), LoopCatalog::peakCeilingDb);
    const auto pcm = LoopMaster::toPcm16(folded, gain, outcome.levels);
    // ok is true only when the file write succeeds.
    outcome.ok = LoopMaster::writeAiff(directory + "/" + loop.name + ".aif", pcm, channels, LoopRenderer::sampleRate,
                                       outcome.error);
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kitchen-loops SOUNDFONT OUTDIR\n");
        return 2;
    }
    const LoopRenderer renderer(argv[1]);
    const std::string directory = argv[2];
    const std::vector<Loop> loops = LoopCatalog::all();

    // Every loop has its own synthesizer, so they render side by side; the results don't depend on it.
    std::vector<Outcome> outcomes(loops.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < loops.size(); ++i)
        workers.emplace_back([&, i] { outcomes[i] = make(loops[i], renderer, directory); });
    // Every thread must finish before outcomes is read.
    for (std::thread& worker : workers) worker.join();

    int failures = 0;
    // Reports every failing loop rather than stopping at the first; the exit code is 1 if any
    // failed.
    for (size_t i = 0; i < loops.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (!o.ok) {
            std::fprintf(stderr, "kitchen-loops: %s: %s\n", loops[i].name.c_str(), o.error.c_str());
            ++failures;
            continue;
        }
        std::printf("%-16s rms %6.2f dBFS  peak %6.2f dBFS  gain %+6.2f dB\n", loops[i].name.c_str(), o.levels.rmsDb,
                    o.levels.peakDb, o.levels.gainDb);
    }
    return failures == 0 ? 0 : 1;
}
