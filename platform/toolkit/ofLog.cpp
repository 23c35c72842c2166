/*
 * Prints lines under a shared threshold, dropping messages below it or at OF_LOG_SILENT and above;
 * errors and fatal errors go to standard error, the rest to standard output. The threshold is
 * atomic and printing holds a mutex, so lines printed here don't interleave, each flushed at once.
 * Formatted messages are measured, formatted, then passed to the string overload.
 */
#include "ofLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> threshold{OF_LOG_WARNING};
// One line at a time: threads (the OSC listener, the loader) log too.
std::mutex printLock;

const char* levelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "VERBOSE";
        case OF_LOG_NOTICE: return "NOTICE";
        case OF_LOG_WARNING: return "WARNING";
        case OF_LOG_ERROR: return "ERROR";
        case OF_LOG_FATAL_ERROR: return "FATAL_ERROR";
        case OF_LOG_SILENT: break;
    }
    return "SILENT";
}

}  // namespace

void ofLog(ofLogLevel level, const std::string& message) {
    if (level < threshold.load() || level >= OF_LOG_SILENT) return;
    FILE* out = level >= OF_LOG_ERROR ? stderr : stdout;
    std::lock_guard<std::mutex> hold(printLock);
    std::fprintf(out, "OF: %s: %s\n", levelName(level), message.c_str());
    std::fflush(out);
}

void ofLog(ofLogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ofLogv(level, format, args);
    va_end(args);
}

void ofLogv(ofLogLevel level, const char* format, va_list args) {
    if (level < threshold.load() || level >= OF_LOG_SILENT) return;
    va_list again;
    // The measuring pass uses up args, so the writing pass needs this copy: "%d by %d" with 3 and
    // 4 measures 6, then writes those 6 and a terminator.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (n > 0) {
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), size_t(n));
    }
    va_end(again);
    ofLog(level, text);
}

void ofSetLogLevel(ofLogLevel level) { threshold.store(level); }

ofLogLevel ofGetLogLevel() { return ofLogLevel(threshold.load()); }
