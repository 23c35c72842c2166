#pragma once
// The moments of an audio callback's blocks on a steady line. A device behind a sound
// server calls back in uneven bursts, and even the times it reports for its blocks wander by
// a millisecond a second and step back by a few whenever the server corrects its delay. The
// mixer places every loop by these moments, so the line must be smooth, follow a device
// whose clock runs fast or slow, and follow a real step of the device's timing (a dropout
// the server filled with silence) at once. It starts at the mean of its first second; a
// second-order loop of narrow bandwidth then follows the device's rate, not its reports'
// wander; a step is seen as a run of calls all well off the line to one side. Audio thread
// only: no call locks, allocates or waits.
#include <cstdint>

namespace engine {

class DelayLockedLoop {
public:
    // period: the length of one block at the nominal rate, in nanoseconds.
    explicit DelayLockedLoop(double periodNs, double bandwidthHz = 0.025);

    // The smoothed moment of the block whose callback came at now (steady nanoseconds).
    // A call further off the line than kLostNs (a stopped server, a suspended machine) starts
    // it afresh from that call, at the rate it had learnt.
    int64_t next(int64_t now);

    // Steps of the line taken so far (each a dropout or a change of the device's delay).
    int steps() const { return steps_; }

    static constexpr double kLostNs = 100e6;
    // The line starts at the mean of this long, a whole period of the reports' wander.
    static constexpr double kSettleSeconds = 3.0;
    // A step: kStepCalls calls in a row further off than kStepNs on one side. The reports'
    // own wander stays within a few ms and changes side within a burst of callbacks.
    static constexpr double kStepNs = 4e6;
    static constexpr int kStepCalls = 16;

private:
    void watchSteps(double t, double e);
    void takeStep();

    double nominal_, period_, b_, c_;
    int64_t settle_, calls_ = 0;
    double t1_ = 0;
    // The calls' mean offset from the line over about kUsualNs, outside runs.
    static constexpr double kUsualNs = 0.2e9;
    double usualOffset_ = 0;
    double runLine_ = 0, runPeriod_ = 0;
    double offsets_[kStepCalls] = {};
    int offCount_ = 0;
    int steps_ = 0;
};

}  // namespace engine
