#pragma once
// One decoded OSC message: an address and its int32, float32 and string arguments.
#include <cstdint>
#include <string>
#include <vector>

enum ofxOscArgType { OFXOSC_TYPE_NONE = 0, OFXOSC_TYPE_INT32, OFXOSC_TYPE_FLOAT, OFXOSC_TYPE_STRING };

class ofxOscMessage {
public:
    void clear();
    void setAddress(const std::string& address);
    const std::string& getAddress() const { return address; }

    int getNumArgs() const { return int(args.size()); }
    // OFXOSC_TYPE_NONE for an index past the end.
    ofxOscArgType getArgType(int index) const;

    // The getters convert between the two number types and turn numbers into text, with a
    // warning. A missing index, or a string read as a number, yields 0, 0.0 or "" with an
    // error. Each kind of line is said at most once a second, the rest counted (ofLogThrottle).
    int32_t getArgAsInt32(int index) const;
    float getArgAsFloat(int index) const;
    std::string getArgAsString(int index) const;
    // Says the counts of the getters' lines held back: once their second is over, or at once.
    static void sayHeldBackLines(bool evenWithinTheSecond = false);

    void addIntArg(int32_t value);
    void addFloatArg(float value);
    void addStringArg(const std::string& value);

private:
    struct Arg {
        ofxOscArgType type = OFXOSC_TYPE_NONE;
        int32_t i = 0;
        float f = 0;
        std::string s;
    };
    const Arg* find(int index, const char* getter) const;

    std::string address;
    std::vector<Arg> args;
};
