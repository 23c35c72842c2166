/*
 * Turns queued TUIO 2D cursor messages into touch events and keeps the live cursors in arrival
 * order. Each update drains the receiver's queue, at most one full queue a frame: a "set" moves a
 * known cursor or adds a new one while fewer than kMaxCursors live, and an "alive" ends the
 * cursors it omits. Warnings for left-out cursors go through a throttle whose held-back lines are
 * said at the end of each update and on destruction.
 */
#include "ofxMirelHandler.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ofEvents.h"

namespace {

const int tuioPort = 3333;

// The touch id is the session id, and x and y stay normalised as the tracker sent them.
void raise(ofEvent<ofTouchEventArgs>& event, const ofxMirelBlob& blob) {
    ofTouchEventArgs args;
    args.id = blob.sessionId;
    args.x = blob.x;
    args.y = blob.y;
    ofNotifyEvent(event, args);
}

}  // namespace

ofxMirelHandler::~ofxMirelHandler() {
    blobs.clear();
    leftOut.sayHeldBack(true);
    ofxOscMessage::sayHeldBackLines(true);
}

void ofxMirelHandler::setup() { receiver.setup(tuioPort); }

void ofxMirelHandler::update() {
    // At most a full queue's worth a frame: a sender as fast as the handling would otherwise
    // keep this loop, and the frame, from ever ending. The rest waits for the next frame.
    for (size_t handled = 0; handled < ofxOscReceiver::kMaxQueuedMessages && receiver.hasWaitingMessages(); ++handled) {
        ofxOscMessage m;
        receiver.getNextMessage(&m);
        // Other addresses are skipped, and on this one any command but "set" and "alive" falls
        // through unhandled.
        if (m.getAddress() != "/tuio/2Dcur") continue;
        const std::string command = m.getArgAsString(0);
        if (command == "set") {
            setCursor(m);
        } else if (command == "alive") {
            // An "alive" holding only its command word means no cursor remains, so each live one
            // gets a touch-up, in arrival order, before the list empties.
            if (m.getNumArgs() == 1) {
                for (const ofxMirelBlob& blob : blobs) raise(ofEvents.touchUp, blob);
                blobs.clear();
            } else {
                ManageBlobs(std::move(m));
            }
        }
    }
    leftOut.sayHeldBack();
    ofxOscMessage::sayHeldBackLines();
}

void ofxMirelHandler::setCursor(const ofxOscMessage& m) {
    const int32_t id = m.getArgAsInt32(1);
    const float x = m.getArgAsFloat(2);
    const float y = m.getArgAsFloat(3);
    const float xSpeed = m.getArgAsFloat(4);
    const float ySpeed = m.getArgAsFloat(5);
    // The search runs before the bound check, so a cursor already live keeps moving even when the
    // list is full.
    auto blob = std::find_if(blobs.begin(), blobs.end(), [id](const ofxMirelBlob& b) { return b.sessionId == id; });
    if (blob != blobs.end()) {
        blob->x = x;
        blob->y = y;
        blob->xSpeed = xSpeed;
        blob->ySpeed = ySpeed;
        raise(ofEvents.touchMoved, *blob);
        return;
    }
    // With 256 live cursors, a "set" for an unseen id adds nothing and raises no event, and a
    // later "set" for it adds it once a slot frees.
    if (blobs.size() >= kMaxCursors) {
        leftOut.log("ofxMirelHandler: %zu cursors are live; the cursor with session id %d is left out", blobs.size(),
                    id);
        return;
    }
    AppendBlob(ofxMirelBlob(id, x, y, xSpeed, ySpeed));
    raise(ofEvents.touchDown, blobs.back());
}

void ofxMirelHandler::drawBlobs() {
    for (ofxMirelBlob& blob : blobs) blob.draw();
}

void ofxMirelHandler::AppendBlob(ofxMirelBlob blob) { blobs.push_back(blob); }

void ofxMirelHandler::ManageBlobs(ofxOscMessage message) {
    if (message.getNumArgs() <= 1) return;
    std::vector<int32_t> alive;
    alive.reserve(size_t(message.getNumArgs()));
    for (int i = 1; i < message.getNumArgs(); ++i) alive.push_back(message.getArgAsInt32(i));
    // Sorted, so that a frame of many cursors, each of its datagrams led by the whole list,
    // costs the frame little.
    std::sort(alive.begin(), alive.end());
    // Erase returns the next element, so the iterator advances by hand only when the blob stays.
    for (auto blob = blobs.begin(); blob != blobs.end();) {
        if (std::binary_search(alive.begin(), alive.end(), blob->sessionId)) {
            ++blob;
            continue;
        }
        raise(ofEvents.touchUp, *blob);
        blob = blobs.erase(blob);
    }
}
