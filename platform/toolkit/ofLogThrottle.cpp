#include "ofLogThrottle.h"

#include <cstdarg>

#include "ofUtils.h"

bool ofLogThrottle::log(const char* format, ...) {
    const unsigned long now = ofGetElapsedTimeMillis();
    std::lock_guard<std::mutex> hold(lock);
    if (withinTheSecond(now)) {
        ++heldBack;
        return false;
    }
    sayCount();
    va_list args;
    va_start(args, format);
    ofLogv(level, format, args);
    va_end(args);
    saidAny = true;
    lastSaid = now;
    return true;
}

void ofLogThrottle::sayHeldBack(bool evenWithinTheSecond) {
    const unsigned long now = ofGetElapsedTimeMillis();
    std::lock_guard<std::mutex> hold(lock);
    if (evenWithinTheSecond || !withinTheSecond(now)) sayCount();
}

// A clock that went back (restarted by the toolkit, or set by a test) ends the second: the
// unsigned difference is then far above a second.
bool ofLogThrottle::withinTheSecond(unsigned long now) const { return saidAny && now - lastSaid < 1000; }

void ofLogThrottle::sayCount() {
    if (heldBack == 0) return;
    ofLog(level, countFormat, heldBack);
    heldBack = 0;
}
