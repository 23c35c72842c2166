#include "DelayLockedLoop.h"

#include <algorithm>
#include <cmath>

namespace engine {

DelayLockedLoop::DelayLockedLoop(double periodNs, double bandwidthHz)
    : nominal_(periodNs), period_(periodNs), settle_(std::llround(kSettleSeconds * 1e9 / periodNs)) {
    // A critically damped loop's two gains for its bandwidth, per call.
    const double w = 2.0 * M_PI * bandwidthHz * periodNs * 1e-9;
    b_ = std::sqrt(2.0) * w;
    c_ = w * w;
}

int64_t DelayLockedLoop::next(int64_t now) {
    const double t = double(now);
    if (calls_ > 0 && std::fabs(t - t1_) > kLostNs) {
        calls_ = 0;
        offCount_ = 0;
    }
    if (calls_ == 0) {
        // Afresh from this call; a rate learnt before the silence still holds.
        ++calls_;
        usualOffset_ = 0;
        t1_ = t + period_;
        return now;
    }
    const double e = t - t1_;
    const double t0 = t1_;
    ++calls_;
    watchSteps(t, e);
    if (offCount_ == 0) usualOffset_ += (e - usualOffset_) * nominal_ / kUsualNs;
    if (calls_ <= settle_) {
        // The first seconds: the mean of the calls' offsets from the nominal line.
        t1_ += e / double(calls_) + period_;
    } else {
        t1_ += b_ * e + period_;
        period_ += c_ * e;
    }
    if (offCount_ == kStepCalls) takeStep();
    return int64_t(std::llround(t0));
}

// A run of calls off the line, each measured from the line as it stood before the run.
void DelayLockedLoop::watchSteps(double t, double e) {
    if (std::fabs(e) <= kStepNs) {
        offCount_ = 0;
        return;
    }
    if (offCount_ > 0 && (e > 0) != (offsets_[0] > 0)) offCount_ = 0;  // a run on the other side
    if (offCount_ == 0) {
        runLine_ = t1_;
        runPeriod_ = period_;
    }
    offsets_[offCount_] = t - (runLine_ + offCount_ * runPeriod_);
    ++offCount_;
}

// The line as it was before the run, moved by the mean of the run's middle half (which a
// late burst does not sway) beyond the calls' usual offset from it (the wander the line does
// not follow); what the loop made of the run is undone.
void DelayLockedLoop::takeStep() {
    std::sort(offsets_, offsets_ + kStepCalls);
    double sum = 0.0;
    for (int i = kStepCalls / 4; i < kStepCalls - kStepCalls / 4; ++i) sum += offsets_[i];
    t1_ = runLine_ + kStepCalls * runPeriod_ + sum / double(kStepCalls / 2) - usualOffset_;
    period_ = runPeriod_;
    offCount_ = 0;
    ++steps_;
}

}  // namespace engine
