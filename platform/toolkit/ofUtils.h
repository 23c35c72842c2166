#pragma once
// Small utilities: data folder, local time, random numbers, distance, number formatting.
#include <sstream>
#include <string>

// Relative names resolve against the data root ("data/" beside the executable once
// ofRunApp has run). Absolute names are returned unchanged.
std::string ofToDataPath(const std::string& path, bool makeAbsolute = false);
void ofSetDataPathRoot(const std::string& root);
std::string ofGetDataPathRoot();

// Milliseconds since ofRunApp restarted the clock (or since ofResetElapsedTimeCounter).
unsigned long ofGetElapsedTimeMillis();
// The steady clock's reading (std::chrono::steady_clock, in nanoseconds) when the counter
// above showed elapsedMillis: the moment of a time kept in the counter's milliseconds.
long long ofGetSteadyTimeAt(unsigned long elapsedMillis);
float ofGetElapsedTimef();
void ofResetElapsedTimeCounter();
// Tests freeze the clock at a given value; a negative value lets it run again.
void ofSetElapsedTimeMillisForTesting(long millis);

// Local date and time.
int ofGetYear();
int ofGetMonth();
int ofGetDay();
int ofGetHours();
int ofGetMinutes();
int ofGetSeconds();

void ofSeedRandom();
void ofSeedRandom(unsigned seed);
float ofRandomuf();  // uniform in [0, 1)
float ofRandom(float min, float max);

// The distance between two points of a plane.
float ofDist(float x1, float y1, float x2, float y2);

template <typename T>
std::string ofToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
