#pragma once
// The moments of an audio callback's blocks on a steady line. A device behind a sound
// server calls back in uneven bursts; the second-order delay-locked loop that JACK uses
// follows the mean rate of the calls and smooths away their jitter, so a moment maps to
// the same sample whichever call happens to render it. Audio thread only.
#include <cstdint>

namespace engine {

class DelayLockedLoop {
public:
    // period: the length of one block at the nominal rate, in nanoseconds.
    explicit DelayLockedLoop(double periodNs, double bandwidthHz = 0.3);

    // The smoothed moment of the block whose callback came at now (steady nanoseconds).
    // A call further off the line than kLostNs (a dropout, a suspended machine) starts it
    // afresh from that call.
    int64_t next(int64_t now);

    static constexpr double kLostNs = 100e6;

private:
    double period_, b_, c_;
    bool started_ = false;
    double t0_ = 0, t1_ = 0, e2_ = 0;
};

}  // namespace engine
