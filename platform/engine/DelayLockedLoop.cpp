#include "DelayLockedLoop.h"

#include <cmath>

namespace engine {

DelayLockedLoop::DelayLockedLoop(double periodNs, double bandwidthHz) : period_(periodNs) {
    const double omega = 2.0 * M_PI * bandwidthHz * periodNs * 1e-9;
    b_ = std::sqrt(2.0) * omega;
    c_ = omega * omega;
}

int64_t DelayLockedLoop::next(int64_t now) {
    const double t = double(now);
    if (started_ && std::fabs(t - t1_) > kLostNs) started_ = false;
    if (!started_) {
        started_ = true;
        e2_ = period_;
        t0_ = t;
        t1_ = t + e2_;
        return now;
    }
    const double e = t - t1_;
    t0_ = t1_;
    t1_ += b_ * e + e2_;
    e2_ += c_ * e;
    return int64_t(std::llround(t0_));
}

}  // namespace engine
