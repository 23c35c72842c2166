#include "ofxOscMessage.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Truncation toward zero, saturated: a float from the network may be NaN or far outside
// the int32 range, where a plain cast is undefined.
int32_t truncateToInt32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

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
    if (index < 0 || index >= getNumArgs()) return OFXOSC_TYPE_NONE;
    return args[size_t(index)].type;
}

const ofxOscMessage::Arg* ofxOscMessage::find(int index, const char* getter) const {
    if (index >= 0 && index < getNumArgs()) return &args[size_t(index)];
    std::fprintf(stderr, "ofxOscMessage::%s: error: no argument %d in \"%s\", which has %d\n", getter, index,
                 address.c_str(), getNumArgs());
    return nullptr;
}

int32_t ofxOscMessage::getArgAsInt32(int index) const {
    const Arg* arg = find(index, "getArgAsInt32");
    if (!arg) return 0;
    switch (arg->type) {
    case OFXOSC_TYPE_INT32: return arg->i;
    case OFXOSC_TYPE_FLOAT:
        std::fprintf(stderr, "ofxOscMessage::getArgAsInt32: warning: argument %d of \"%s\" is a float, truncated\n",
                     index, address.c_str());
        return truncateToInt32(arg->f);
    default: break;
    }
    std::fprintf(stderr, "ofxOscMessage::getArgAsInt32: error: argument %d of \"%s\" is %s, read as 0\n", index,
                 address.c_str(), typeName(arg->type));
    return 0;
}

float ofxOscMessage::getArgAsFloat(int index) const {
    const Arg* arg = find(index, "getArgAsFloat");
    if (!arg) return 0;
    switch (arg->type) {
    case OFXOSC_TYPE_FLOAT: return arg->f;
    case OFXOSC_TYPE_INT32:
        std::fprintf(stderr, "ofxOscMessage::getArgAsFloat: warning: argument %d of \"%s\" is an int32, converted\n",
                     index, address.c_str());
        return float(arg->i);
    default: break;
    }
    std::fprintf(stderr, "ofxOscMessage::getArgAsFloat: error: argument %d of \"%s\" is %s, read as 0\n", index,
                 address.c_str(), typeName(arg->type));
    return 0;
}

std::string ofxOscMessage::getArgAsString(int index) const {
    const Arg* arg = find(index, "getArgAsString");
    if (!arg) return "";
    if (arg->type == OFXOSC_TYPE_STRING) return arg->s;
    std::fprintf(stderr, "ofxOscMessage::getArgAsString: warning: argument %d of \"%s\" is %s, converted to text\n",
                 index, address.c_str(), typeName(arg->type));
    std::ostringstream text;
    if (arg->type == OFXOSC_TYPE_INT32)
        text << arg->i;
    else
        text << arg->f;
    return text.str();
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
