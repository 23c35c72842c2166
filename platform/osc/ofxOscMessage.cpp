/*
 * Reads the typed arguments of one OSC message leniently. Each getter locates its argument through
 * find, returns it directly when the type matches, and otherwise converts between int32 and float
 * or renders a number as text. A missing index, or a string read as a number, falls back to zero.
 * Each such case goes to a file-wide ofLogThrottle for its kind of line, shared by every message,
 * and sayHeldBackLines flushes the counts those throttles hold. The add methods append in call
 * order, so the first argument added is index 0.
 */
#include "ofxOscMessage.h"

#include <cmath>
#include <initializer_list>
#include <sstream>

#include "ofLogThrottle.h"

namespace {

// A tracker that sends short or mistyped messages would otherwise write a line per read.
ofLogThrottle missingArgument(OF_LOG_ERROR, "ofxOscMessage: %zu more reads of arguments that are not there");
ofLogThrottle floatAsInt(OF_LOG_WARNING, "ofxOscMessage::getArgAsInt32: %zu more floats truncated");
ofLogThrottle notAnInt(OF_LOG_ERROR, "ofxOscMessage::getArgAsInt32: %zu more arguments read as 0");
ofLogThrottle intAsFloat(OF_LOG_WARNING, "ofxOscMessage::getArgAsFloat: %zu more int32s converted");
ofLogThrottle notAFloat(OF_LOG_ERROR, "ofxOscMessage::getArgAsFloat: %zu more arguments read as 0");
ofLogThrottle numberAsText(OF_LOG_WARNING, "ofxOscMessage::getArgAsString: %zu more numbers converted to text");

// Truncation toward zero, saturated: a float from the network may be NaN or far outside
// the int32 range, where a plain cast is undefined.
int32_t truncateToInt32(float v) {
    if (std::isnan(v)) return 0;
    // 2^31 is the first float above INT32_MAX, which itself rounds up to 2^31 as a float. So
    // values from 2^31 upward saturate: 3e9f gives INT32_MAX, and -7.9f falls through and
    // truncates to -7.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// The phrases read after "is" in the log lines. OFXOSC_TYPE_NONE, and any value outside the enum,
// fall through to "of no type".
const char* typeName(ofxOscArgType type) {
    switch (type) {
        case OFXOSC_TYPE_INT32: return "an int32";
        case OFXOSC_TYPE_FLOAT: return "a float";
        case OFXOSC_TYPE_STRING: return "a string";
        case OFXOSC_TYPE_NONE: break;
    }
    return "of no type";
}

}  // namespace

void ofxOscMessage::clear() {
    address.clear();
    args.clear();
}

void ofxOscMessage::setAddress(const std::string& a) { address = a; }

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    // Negative and past-end indexes both give OFXOSC_TYPE_NONE silently, unlike the getters, which
    // log.
    if (index < 0 || index >= getNumArgs()) return OFXOSC_TYPE_NONE;
    return args[size_t(index)].type;
}

// The pointer points into args and stays valid only until an add or clear changes the vector.
const ofxOscMessage::Arg* ofxOscMessage::find(int index, const char* getter) const {
    if (index >= 0 && index < getNumArgs()) return &args[size_t(index)];
    missingArgument.log("ofxOscMessage::%s: no argument %d in \"%s\", which has %d", getter, index, address.c_str(),
                        getNumArgs());
    return nullptr;
}

int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Arg* arg = find(index, "getArgAsInt32");
    if (!arg) return 0;
    switch (arg->type) {
        case OFXOSC_TYPE_INT32: return arg->i;
        case OFXOSC_TYPE_FLOAT:
            floatAsInt.log("ofxOscMessage::getArgAsInt32: argument %d of \"%s\" is a float, truncated", index,
                           address.c_str());
            return truncateToInt32(arg->f);
        default: break;
    }
    notAnInt.log("ofxOscMessage::getArgAsInt32: argument %d of \"%s\" is %s, read as 0", index, address.c_str(),
                 typeName(arg->type));
    return 0;
}

float ofxOscMessage::getArgAsFloat(int index) const {
    const Arg* arg = find(index, "getArgAsFloat");
    if (!arg) return 0;
    switch (arg->type) {
        case OFXOSC_TYPE_FLOAT: return arg->f;
        case OFXOSC_TYPE_INT32:
            intAsFloat.log("ofxOscMessage::getArgAsFloat: argument %d of \"%s\" is an int32, converted", index,
                           address.c_str());
            // Exact only up to 2^24 in magnitude. For example, 16777217 becomes 16777216.
            return float(arg->i);
        default: break;
    }
    notAFloat.log("ofxOscMessage::getArgAsFloat: argument %d of \"%s\" is %s, read as 0", index, address.c_str(),
                  typeName(arg->type));
    return 0;
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Arg* arg = find(index, "getArgAsString");
    if (!arg) return "";
    if (arg->type == OFXOSC_TYPE_STRING) return arg->s;
    numberAsText.log("ofxOscMessage::getArgAsString: argument %d of \"%s\" is %s, converted to text", index,
                     address.c_str(), typeName(arg->type));
    std::ostringstream text;
    // The default stream precision gives six significant digits, so 0.1234567f becomes "0.123457".
    if (arg->type == OFXOSC_TYPE_INT32)
        text << arg->i;
    else
        text << arg->f;
    return text.str();
}

// Static, because the throttles are shared by all messages rather than owned by one.
void ofxOscMessage::sayHeldBackLines(bool evenWithinTheSecond) {
    for (ofLogThrottle* kind : {&missingArgument, &floatAsInt, &notAnInt, &intAsFloat, &notAFloat, &numberAsText})
        kind->sayHeldBack(evenWithinTheSecond);
}

void ofxOscMessage::addIntArg(int32_t value) {
    Arg arg;
    arg.type = OFXOSC_TYPE_INT32;
    arg.i = value;
    args.push_back(arg);
}

void ofxOscMessage::addFloatArg(float value) {
    Arg arg;
    arg.type = OFXOSC_TYPE_FLOAT;
    arg.f = value;
    args.push_back(arg);
}

void ofxOscMessage::addStringArg(const std::string& value) {
    Arg arg;
    arg.type = OFXOSC_TYPE_STRING;
    arg.s = value;
    args.push_back(arg);
}
