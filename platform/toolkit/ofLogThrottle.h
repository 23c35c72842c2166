#pragma once
// One kind of log line, said at most once a second: a sender that repeats a fault cannot
// make the log grow faster than the time. The first line of a second is said at once; the
// others are only counted, and their count is said as a line of its own before the kind's
// next line, or when the owner asks (sayHeldBack). Any thread may log through it.
#include <cstddef>
#include <mutex>

#include "ofLog.h"

class ofLogThrottle {
public:
    // countFormat holds one %zu, the number of lines held back.
    // Constant-initialised, so that one at namespace scope is ready before any code runs.
    constexpr ofLogThrottle(ofLogLevel level_, const char* countFormat_) : level(level_), countFormat(countFormat_) {}
    ofLogThrottle(const ofLogThrottle&) = delete;
    ofLogThrottle& operator=(const ofLogThrottle&) = delete;

    // True when the line was said, false when it was only counted.
    bool log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Says the count of the lines held back: once their second is over, or at once (an
    // owner that stops).
    void sayHeldBack(bool evenWithinTheSecond = false);

private:
    bool withinTheSecond(unsigned long now) const;
    void sayCount();

    const ofLogLevel level;
    const char* const countFormat;
    std::mutex lock;
    bool saidAny = false;
    unsigned long lastSaid = 0;  // the toolkit's elapsed milliseconds, so tests can step it
    size_t heldBack = 0;
};
