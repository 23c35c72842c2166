/*
 * Each touch that the toolkit's down, moved and up events deliver is written as one text line in
 * events, in the order it arrives. The constructor registers three member handlers on this
 * object's address, and the destructor removes those same three.
 */
#pragma once
// Listens to the toolkit's three touch events and writes down each one as a line of text.
#include <sstream>
#include <string>
#include <vector>

#include "ofEvents.h"

class touchRecorder {
public:
    touchRecorder() {
        ofAddListener(ofEvents.touchDown, this, &touchRecorder::down);
        ofAddListener(ofEvents.touchMoved, this, &touchRecorder::moved);
        ofAddListener(ofEvents.touchUp, this, &touchRecorder::up);
    }
    ~touchRecorder() {
        ofRemoveListener(ofEvents.touchDown, this, &touchRecorder::down);
        ofRemoveListener(ofEvents.touchMoved, this, &touchRecorder::moved);
        ofRemoveListener(ofEvents.touchUp, this, &touchRecorder::up);
    }
    // Copying is deleted because the listener registrations are tied to this object's address, so
    // a copy would receive no events.
    touchRecorder(const touchRecorder&) = delete;
    touchRecorder& operator=(const touchRecorder&) = delete;

    void down(ofTouchEventArgs& t) { write("down", t); }
    void moved(ofTouchEventArgs& t) { write("moved", t); }
    void up(ofTouchEventArgs& t) { write("up", t); }

    // "down 7 0.5 0.25", ...
    std::vector<std::string> events;

private:
    void write(const char* kind, const ofTouchEventArgs& t) {
        std::ostringstream line;
        // A touch with id 7 going down at (0.5, 0.25) is written as "down 7 0.5 0.25".
        line << kind << ' ' << t.id << ' ' << t.x << ' ' << t.y;
        events.push_back(line.str());
    }
};
