#pragma once
// The toolkit's logger. Lines read "OF: <LEVEL>: <text>"; warnings and lower go to
// standard output, errors and fatal errors to standard error. Messages below the
// threshold (OF_LOG_WARNING unless changed) are not printed.
#include <cstdarg>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE = 0,
    OF_LOG_NOTICE = 1,
    OF_LOG_WARNING = 2,
    OF_LOG_ERROR = 3,
    OF_LOG_FATAL_ERROR = 4,
    OF_LOG_SILENT = 5
};

void ofLog(ofLogLevel level, const std::string& message);
void ofLog(ofLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ofLogv(ofLogLevel level, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
