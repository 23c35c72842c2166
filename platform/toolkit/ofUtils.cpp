/*
 * Keeps the utilities' process-wide state: a lock-guarded data root that ofToDataPath puts before
 * relative names, a steady-clock start point that elapsed time is measured from unless a test has
 * frozen it, and one seeded Mersenne Twister behind a mutex for random numbers. Each local-time
 * getter reads the clock anew, so reading the year and then the month can straddle midnight.
 */
#include "ofUtils.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <random>

#include <unistd.h>

namespace {

std::mutex rootLock;
// Until ofRunApp sets it beside the executable, relative names resolve as "data/..."
// against the working folder.
std::string dataRoot = "data/";

using Clock = std::chrono::steady_clock;
// Kept as a raw tick count so that an atomic can hold it; elapsed time and ofGetSteadyTimeAt
// rebuild a duration from it.
std::atomic<Clock::rep> clockStart{Clock::now().time_since_epoch().count()};
// -1 means the clock runs; any value of 0 or more is returned by ofGetElapsedTimeMillis as it is.
std::atomic<long> frozenMillis{-1};

// At namespace scope so it outlives the exit handler (a function-local static made
// after atexit registration would be destroyed first).
std::mutex randomLock;
// A fixed seed, so the sequence repeats from run to run until ofSeedRandom is called.
std::mt19937 generator(5489u);

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

std::string withSlash(std::string root) {
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}

}  // namespace

std::string ofToDataPath(const std::string& path, bool makeAbsolute) {
    // Absolute names skip the root: "/tmp/a.wav" comes back unchanged.
    if (!path.empty() && path[0] == '/') return path;
    std::string root = ofGetDataPathRoot();
    std::string full = root + path;
    // Only a relative result is prefixed: with the root "data/" and "x.png", the cwd is put before
    // "data/x.png"; if getcwd fails, the relative name is returned.
    if (makeAbsolute && (full.empty() || full[0] != '/')) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) full = withSlash(cwd) + full;
    }
    return full;
}

void ofSetDataPathRoot(const std::string& root) {
    std::lock_guard<std::mutex> hold(rootLock);
    dataRoot = withSlash(root);
}

std::string ofGetDataPathRoot() {
    std::lock_guard<std::mutex> hold(rootLock);
    return dataRoot;
}

unsigned long ofGetElapsedTimeMillis() {
    long frozen = frozenMillis.load();
    if (frozen >= 0) return (unsigned long)frozen;
    // Elapsed time is now minus the stored start, both counted as steady-clock ticks since that
    // clock's epoch.
    Clock::duration since = Clock::now().time_since_epoch() - Clock::duration(clockStart.load());
    return (unsigned long)std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

long long ofGetSteadyTimeAt(unsigned long elapsedMillis) {
    const Clock::duration at = Clock::duration(clockStart.load()) + std::chrono::milliseconds(elapsedMillis);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at).count();
}

float ofGetElapsedTimef() { return float(ofGetElapsedTimeMillis()) / 1000.0f; }

void ofResetElapsedTimeCounter() { clockStart.store(Clock::now().time_since_epoch().count()); }

void ofSetElapsedTimeMillisForTesting(long millis) { frozenMillis.store(millis < 0 ? -1 : millis); }

int ofGetYear() { return localNow().tm_year + 1900; }
int ofGetMonth() { return localNow().tm_mon + 1; }
int ofGetDay() { return localNow().tm_mday; }
int ofGetHours() { return localNow().tm_hour; }
int ofGetMinutes() { return localNow().tm_min; }
int ofGetSeconds() { return localNow().tm_sec; }

void ofSeedRandom() {
    std::random_device device;
    ofSeedRandom(device());
}

void ofSeedRandom(unsigned seed) {
    std::lock_guard<std::mutex> hold(randomLock);
    generator.seed(seed);
}

float ofRandomuf() {
    std::lock_guard<std::mutex> hold(randomLock);
    // 24 random bits make every float in [0, 1) on an even grid, never 1 itself.
    return float(generator() >> 8) / 16777216.0f;
}

// Scales ofRandomuf into the span from min toward max; min equal to max always gives min.
float ofRandom(float min, float max) { return min + (max - min) * ofRandomuf(); }

float ofDist(float x1, float y1, float x2, float y2) {
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}
