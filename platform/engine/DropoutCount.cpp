#include "DropoutCount.h"

namespace engine {

void DropoutCount::block(int64_t heardAt, int64_t lengthNs, bool ranDry) {
    const int64_t skipped = last_ ? heardAt - (last_ + lastLength_) : 0;
    last_ = heardAt;
    lastLength_ = lengthNs;
    if (!ranDry && skipped <= kJumpNs) return;
    dropouts_.fetch_add(1, std::memory_order_relaxed);
    // A device that only flags the dropout has lost a block at least.
    lostNs_.fetch_add(skipped > kJumpNs ? skipped : lengthNs, std::memory_order_relaxed);
}

DropoutCount::Tally DropoutCount::take() {
    Tally t;
    t.dropouts = dropouts_.exchange(0, std::memory_order_relaxed);
    t.lostNs = lostNs_.exchange(0, std::memory_order_relaxed);
    return t;
}

}  // namespace engine
