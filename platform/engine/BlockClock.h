#pragma once
// The moments of an audio callback's blocks on a steady line. A device behind a sound
// server calls back in uneven bursts, and the times it reports for its blocks stray from
// where they are heard by a millisecond or more for seconds at a time whenever the server
// corrects its delay. The mixer places every loop by these moments, so the line must be
// smooth, keep to the device's own rate, slightly off the steady clock's, and follow a real
// step of the device's timing (a dropout the server filled with silence) at once.
//
// The line is fitted to the last 40 s of calls, a point for every quarter second (the mean
// of its middle half, which bursts do not move), leaving out the points that stray (the
// server's corrections). Its rate leans on the nominal one until seconds of calls show
// another. A step is seen as a run of calls all well off the line to one side; a call far
// off (a stopped server, a suspended machine) moves the line to it at once. Audio thread
// only: no call locks, allocates or waits.
#include <cstdint>

namespace engine {

class BlockClock {
public:
    // period: the length of one block at the nominal rate, in nanoseconds.
    explicit BlockClock(double periodNs);

    // The moment on the line of the block whose callback came at now (steady nanoseconds).
    int64_t next(int64_t now);

    // Steps of the line taken so far (each a dropout, a stall or a change of the delay).
    int steps() const { return steps_; }

    static constexpr double kPointSeconds = 0.25;
    static constexpr int kPoints = 160;
    // A rate fitted over less than this many seconds leans on the nominal one.
    static constexpr double kLeanSeconds = 5.0;
    static constexpr double kStepNs = 4e6;
    static constexpr int kStepCalls = 16;
    static constexpr double kLostNs = 100e6;
    // After a start or a long silence, the server's reports settle for this long.
    static constexpr double kWarmupSeconds = 0.3;

private:
    static constexpr int kMaxPointCalls = 1024;

    double predicted(double x) const;
    void watch(double e);
    void takeStep();
    void shift(double by);
    void addPoint();
    void fit();

    double period_;
    int pointCalls_;
    int warmupCalls_, warmup_ = 0;
    bool started_ = false;
    double base_ = 0;  // the first call's moment
    int64_t calls_ = 0;
    // The calls of the point being gathered: offsets from the nominal line.
    double pending_[kMaxPointCalls];
    int pendingCount_ = 0;
    double pendingX_ = 0;
    // The points, oldest first from head_, and the line through them: a_ + b_ * x.
    double xs_[kPoints], ys_[kPoints];
    int points_ = 0, head_ = 0;
    double a_ = 0, b_ = 0;
    // A run of calls off the line, and their usual offset outside runs.
    double run_[kStepCalls];
    int runCount_ = 0;
    int runPending_ = 0;  // the run's calls among the pending ones
    double runPendingX_ = 0;
    bool resync_ = false;   // the line was moved to one call: the next ones say exactly where
    bool tookStep_ = false;
    double usual_ = 0, usualBefore_ = 0;
    int steps_ = 0;
};

}  // namespace engine
