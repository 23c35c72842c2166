#pragma once
// An X server of our own for tests that open real windows; -displayfd lets it pick a free
// display, so such tests can run side by side.
#include <sys/types.h>

#include <string>

class XvfbSession {
public:
    XvfbSession();
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    std::string display;  // empty when the server did not start

private:
    void start();

    pid_t pid = -1;
};
