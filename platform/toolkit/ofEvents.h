#pragma once
// The toolkit's global events. An ofEvent keeps at most one delegate per receiver
// object: adding the same receiver again replaces its delegate and moves it to the end.
// ofNotifyEvent calls the delegates in registration order on the raising thread, from a
// copy of the list taken under the event's lock (a listener may add or remove listeners).
#include <Poco/Delegate.h>
#include <Poco/FIFOEvent.h>

struct ofTouchEventArgs {
    int id = 0;
    float x = 0;   // normalised: a fraction of the window's width
    float y = 0;   // normalised: a fraction of the window's height
};

template <typename ArgumentsType>
class ofEvent : public Poco::FIFOEvent<ArgumentsType> {};

struct ofCoreEvents {
    ofEvent<ofTouchEventArgs> touchDown;
    ofEvent<ofTouchEventArgs> touchMoved;
    ofEvent<ofTouchEventArgs> touchUp;
};

extern ofCoreEvents ofEvents;

template <class EventType, typename ArgumentsType, class ListenerClass>
void ofAddListener(EventType& event, ListenerClass* listener, void (ListenerClass::*method)(ArgumentsType&)) {
    // Poco's FIFO strategy replaces an equal delegate in place; remove first so the
    // re-registered receiver moves to the end.
    event -= Poco::delegate(listener, method);
    event += Poco::delegate(listener, method);
}

template <class EventType, typename ArgumentsType, class ListenerClass>
void ofRemoveListener(EventType& event, ListenerClass* listener, void (ListenerClass::*method)(ArgumentsType&)) {
    event -= Poco::delegate(listener, method);
}

template <class EventType, typename ArgumentsType>
void ofNotifyEvent(EventType& event, ArgumentsType& args) {
    event.notify(nullptr, args);
}
