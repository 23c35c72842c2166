#pragma once
// The toolkit's global events. An ofEvent keeps at most one delegate per receiver
// object: adding the same receiver again replaces its delegate and moves it to the end.
// ofNotifyEvent calls the delegates in registration order on the raising thread, from a
// copy of the list taken under the event's lock: a listener may add or remove listeners,
// and the delivery in progress still reaches everyone who was registered when it began.
#include <Poco/AbstractDelegate.h>
#include <Poco/FIFOEvent.h>

struct ofTouchEventArgs {
    int id = 0;
    float x = 0;  // normalised: a fraction of the window's width
    float y = 0;  // normalised: a fraction of the window's height
};

// A member function of one receiver. Two delegates are equal when they share the
// receiver, whatever the method, so an event holds one delegate per receiver.
template <typename ArgumentsType>
class ofReceiverDelegate : public Poco::AbstractDelegate<ArgumentsType> {
public:
    const void* receiver() const { return receiverObject; }

    bool equals(const Poco::AbstractDelegate<ArgumentsType>& other) const override {
        auto* o = dynamic_cast<const ofReceiverDelegate*>(other.unwrap());
        return o && o->receiverObject == receiverObject;
    }
    // Poco disables a delegate as it removes it, which would also silence it in a
    // delivery already under way; a removal only takes effect from the next delivery.
    void disable() override {}

protected:
    explicit ofReceiverDelegate(const void* r) : receiverObject(r) {}

private:
    const void* receiverObject;
};

template <class ListenerClass, typename ArgumentsType>
class ofMemberDelegate : public ofReceiverDelegate<ArgumentsType> {
public:
    using Method = void (ListenerClass::*)(ArgumentsType&);
    ofMemberDelegate(ListenerClass* l, Method m) : ofReceiverDelegate<ArgumentsType>(l), listener(l), method(m) {}

    bool notify(const void*, ArgumentsType& args) override {
        (listener->*method)(args);
        return true;
    }
    Poco::AbstractDelegate<ArgumentsType>* clone() const override { return new ofMemberDelegate(*this); }

private:
    ListenerClass* listener;
    Method method;
};

template <typename ArgumentsType>
class ofEvent : public Poco::FIFOEvent<ArgumentsType> {
public:
    // Removes the receiver's delegate, if any, and appends the new one in one locked step,
    // so a concurrent delivery sees either the old registration or the new one.
    void replace(const Poco::AbstractDelegate<ArgumentsType>& delegate) {
        typename Poco::FastMutex::ScopedLock hold(this->_mutex);
        this->_strategy.remove(delegate);
        this->_strategy.add(delegate);
    }
};

struct ofCoreEvents {
    ofEvent<ofTouchEventArgs> touchDown;
    ofEvent<ofTouchEventArgs> touchMoved;
    ofEvent<ofTouchEventArgs> touchUp;
};

extern ofCoreEvents ofEvents;

template <typename ArgumentsType, class ListenerClass>
void ofAddListener(ofEvent<ArgumentsType>& event, ListenerClass* listener,
                   void (ListenerClass::*method)(ArgumentsType&)) {
    event.replace(ofMemberDelegate<ListenerClass, ArgumentsType>(listener, method));
}

// Removes the receiver's delegate, whichever method it names.
template <typename ArgumentsType, class ListenerClass>
void ofRemoveListener(ofEvent<ArgumentsType>& event, ListenerClass* listener,
                      void (ListenerClass::*method)(ArgumentsType&)) {
    event -= ofMemberDelegate<ListenerClass, ArgumentsType>(listener, method);
}

template <typename ArgumentsType>
void ofNotifyEvent(ofEvent<ArgumentsType>& event, ArgumentsType& args) {
    event.notify(nullptr, args);
}
