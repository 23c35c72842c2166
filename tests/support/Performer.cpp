/*
 * Drives the instrument's window through xdotool on one X display. findWindow has to succeed
 * first, because every pointer move and window command names the window id it stores. Each gesture
 * becomes a single xdotool command line, assembled from moveTo and path and run by run under a
 * 30-second timeout. Each gesture returns true only when xdotool exits with status 0. dropLoop
 * combines two clicks and a drag at positions taken from KitchenMap.
 */
#include "Performer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

Performer::Performer(std::string display_) : display(std::move(display_)) {}

bool Performer::findWindow() {
    std::string out;
    // --sync waits until a window titled exactly "kitchen" exists; when several match, the first
    // id printed is used.
    if (!run("search --sync --name '^kitchen$'", &out)) return false;
    std::istringstream ids(out);
    ids >> window;
    return !window.empty();
}

// The 50 ms hold keeps the press and the release from arriving as one event.
bool Performer::click(int x, int y) { return run(moveTo(x, y) + " mousedown 1 sleep 0.05 mouseup 1"); }

bool Performer::drag(const std::vector<Point>& points, bool release) {
    // points must not be empty. The drag moves in 8-pixel steps.
    std::string command = moveTo(points[0].first, points[0].second) + " mousedown 1 sleep 0.05" + path(points, 8);
    if (release) command += " sleep 0.05 mouseup 1";
    return run(command);
}

bool Performer::move(const std::vector<Point>& points, int stepPixels) {
    return run(moveTo(points[0].first, points[0].second) + path(points, stepPixels));
}

bool Performer::release() { return run("mouseup 1"); }

bool Performer::dropLoop(int kind, int leaf, Point to, bool letGo) {
    return click(KitchenMap::menuRoot()) && click(KitchenMap::category(kind)) &&
           drag({KitchenMap::leaf(kind, leaf), to}, letGo);
}

bool Performer::key(const std::string& name, int times) {
    // As fast as a finger, no faster: a release followed by a press of its key among the
    // events of one frame is X repeating a held key, one press and one release to the
    // program. Two frames apart each keystroke is one of its own; 500 of them take 17 s of
    // xdotool's 30.
    for (int done = 0; done < times;) {
        const int now = std::min(times - done, 500);
        // A single keystroke needs no repeat option. Chunks of at most 500 keep each run within
        // the 30-second timeout, so 1200 presses run as 500, 500 and 200.
        const std::string repeat = now > 1 ? "--repeat " + std::to_string(now) + " --delay 34 " : "";
        // The pointer goes to the window's centre first, because keys go to the window under the
        // pointer.
        if (!run(moveTo(512, 384) + " key " + repeat + name)) return false;
        done += now;
    }
    return true;
}

bool Performer::holdKey(const std::string& name, double seconds) {
    // The press, the wait and the release share one run, so starting a process does not lengthen
    // the hold.
    return run(moveTo(512, 384) + " keydown " + name + " sleep " + std::to_string(seconds) + " keyup " + name);
}

bool Performer::turnWheel(int notches) {
    std::string command;
    // Each of buttons 4 to 7 is clicked `notches` times. substr(1) drops the space in front of the
    // first click.
    for (int button = 4; button <= 7; ++button)
        command += " click --repeat " + std::to_string(notches) + " --delay 30 " + std::to_string(button);
    return run(command.substr(1));
}

bool Performer::resize(int w, int h) {
    return run("windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h));
}

bool Performer::minimise() { return run("windowminimize " + window) && run("windowunmap --sync " + window); }

bool Performer::restore() { return run("windowmap --sync " + window); }

bool Performer::focus() { return run("windowfocus --sync " + window); }

std::string Performer::path(const std::vector<Point>& points, int stepPixels) const {
    std::string command;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        // The step count is the segment length divided by stepPixels, truncated, and at least 1.
        // For (0,0)→(30,40): hypot 50 / 8 gives 6 steps, the first to (5,6), and the last lands
        // exactly on (30,40).
        const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / stepPixels));
        for (int s = 1; s <= steps; ++s) {
            command += " " + moveTo(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps) + " sleep 0.01";
        }
    }
    return command;
}

std::string Performer::moveTo(int x, int y) const {
    // The coordinates are relative to the window found by findWindow.
    return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
}

bool Performer::run(const std::string& args, std::string* out) {
    // timeout kills an xdotool that hangs, and pclose then reports a non-zero status.
    const std::string command = "DISPLAY=" + display + " timeout 30 xdotool " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[256];
    // All output is read, whether or not it is wanted, so xdotool never blocks on a full pipe.
    while (std::fgets(buffer, sizeof buffer, pipe))
        if (out) *out += buffer;
    return pclose(pipe) == 0;
}
