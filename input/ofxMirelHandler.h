#pragma once
// TUIO 1 2D cursors ("/tuio/2Dcur") from UDP port 3333, turned into the toolkit's touch-down,
// touch-moved and touch-up events, and drawn as discs. Main thread only, but for the
// receiver's own listener thread.
#include <cstddef>
#include <list>

#include "ofBaseApp.h"
#include "ofLogThrottle.h"
#include "ofxMirelBlob.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"

class ofxMirelHandler : public ofBaseApp {
public:
    // The most live cursors, far above any table's hands: a sender of stray ids costs the
    // frame loop no more than this. A "set" for a new id beyond it is left out.
    static constexpr size_t kMaxCursors = 256;

    // Frees the cursors without any event, then the receiver stops its thread.
    ~ofxMirelHandler() override;

    // Starts listening on port 3333.
    void setup() override;
    // Handles every waiting message and raises the touch events, in the order of the messages.
    void update() override;

    // Later cursors over earlier ones.
    void drawBlobs();
    void AppendBlob(ofxMirelBlob blob);
    // Ends every cursor that an "alive" message listing at least one id leaves out; one
    // that lists none leaves the list unchanged.
    void ManageBlobs(ofxOscMessage message);

    ofxOscReceiver receiver;
    std::list<ofxMirelBlob> blobs;  // in order of arrival, one per session id

private:
    void setCursor(const ofxOscMessage& m);

    ofLogThrottle leftOut{OF_LOG_WARNING, "ofxMirelHandler: %zu more cursors left out"};
};
