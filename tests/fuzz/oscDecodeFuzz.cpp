// libFuzzer target: any bytes as one datagram through the receiver's decode path, then every
// decoded argument through every getter (the conversions meet NaN and huge values here).
#include <cstddef>
#include <cstdint>

#include "ofxOscReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ofxOscReceiver receiver;  // never set up: no socket, the decode path alone
    receiver.decodeDatagram(reinterpret_cast<const char*>(data), size);
    ofxOscMessage m;
    while (receiver.getNextMessage(&m)) {
        for (int i = -1; i <= m.getNumArgs(); ++i) {
            m.getArgAsInt32(i);
            m.getArgAsFloat(i);
            m.getArgAsString(i);
        }
    }
    return 0;
}
