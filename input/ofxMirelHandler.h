#pragma once
// TUIO 1 2D cursors ("/tuio/2Dcur") from UDP port 3333, turned into the toolkit's touch-down,
// touch-moved and touch-up events, and drawn as discs. Main thread only, but for the
// receiver's own listener thread.
#include <list>

#include "ofBaseApp.h"
#include "ofxMirelBlob.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"

class ofxMirelHandler : public ofBaseApp {
public:
    // Frees the cursors without any event, then the receiver stops its thread.
    ~ofxMirelHandler() override;

    // Starts listening on port 3333.
    void setup() override;
    // Handles every waiting message and raises the touch events, in the order of the messages.
    void update() override;

    // Later cursors over earlier ones.
    void drawBlobs();
    void AppendBlob(ofxMirelBlob blob);
    // Ends every cursor that an "alive" message listing at least one id leaves out.
    void ManageBlobs(ofxOscMessage message);

    ofxOscReceiver receiver;
    std::list<ofxMirelBlob> blobs;  // in order of arrival, one per session id
};
