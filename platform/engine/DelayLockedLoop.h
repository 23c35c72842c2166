#pragma once
// The moments of an audio callback's blocks on a steady line. A device behind a sound
// server calls back in uneven bursts, and even the times it reports for its blocks drift by
// a millisecond a second and step back by a few whenever the server corrects its delay. Two
// loops started seconds apart must be a whole number of beats apart in samples, so the line
// keeps the nominal period and is pulled toward the reported times only very slowly: enough
// to follow a device whose clock runs a little fast or slow, not its reports' wander. It
// starts at the mean of its first second. Audio thread only.
#include <cstdint>

namespace engine {

class DelayLockedLoop {
public:
    // period: the length of one block at the nominal rate, in nanoseconds.
    explicit DelayLockedLoop(double periodNs, double bandwidthHz = 0.003);

    // The smoothed moment of the block whose callback came at now (steady nanoseconds).
    // A call further off the line than kLostNs (a dropout, a suspended machine) starts it
    // afresh from that call.
    int64_t next(int64_t now);

    static constexpr double kLostNs = 100e6;

private:
    double period_, b_;
    int64_t settle_, calls_ = 0;
    double t1_ = 0;
};

}  // namespace engine
