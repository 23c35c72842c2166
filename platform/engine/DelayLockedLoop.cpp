#include "DelayLockedLoop.h"

#include <cmath>

namespace engine {

DelayLockedLoop::DelayLockedLoop(double periodNs, double bandwidthHz)
    : period_(periodNs), b_(2.0 * M_PI * bandwidthHz * periodNs * 1e-9), settle_(std::llround(1e9 / periodNs)) {}

int64_t DelayLockedLoop::next(int64_t now) {
    const double t = double(now);
    if (calls_ > 0 && std::fabs(t - t1_) > kLostNs) calls_ = 0;
    const double e = t - t1_;
    const double t0 = calls_ == 0 ? t : t1_;
    ++calls_;
    // The first second: the mean of the calls' offsets from the nominal line, then a slow pull.
    t1_ = calls_ == 1 ? t + period_ : t1_ + (calls_ <= settle_ ? e / double(calls_) : b_ * e) + period_;
    return int64_t(std::llround(t0));
}

}  // namespace engine
