#pragma once
// The performer's hands: one xdotool run per gesture, in window pixels of the instrument's
// 1024 × 768 window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KitchenMap.h"

class Performer {
public:
    using Point = KitchenMap::Point;

    explicit Performer(std::string display_) : display(std::move(display_)) {}

    bool findWindow() {
        std::string out;
        if (!run("search --sync --name '^kitchen$'", &out)) return false;
        std::istringstream ids(out);
        ids >> window;
        return !window.empty();
    }
    bool click(int x, int y) { return run(moveTo(x, y) + " mousedown 1 sleep 0.05 mouseup 1"); }
    bool click(Point p) { return click(p.first, p.second); }
    // Press at the first point, move through every point in small steps, release at the last.
    bool drag(const std::vector<Point>& points, bool release = true) {
        std::string command = moveTo(points[0].first, points[0].second) + " mousedown 1 sleep 0.05" + path(points, 8);
        if (release) command += " sleep 0.05 mouseup 1";
        return run(command);
    }
    // From the first point through the others, the button as it is (still held after a drag
    // that did not let go), in steps of up to `stepPixels`, 10 ms apart.
    bool move(const std::vector<Point>& points, int stepPixels = 8) {
        return run(moveTo(points[0].first, points[0].second) + path(points, stepPixels));
    }
    // Lets go of the button wherever the pointer is.
    bool release() { return run("mouseup 1"); }
    // Opens the menu at a kind of loop and drags its leaf-th loop (from 0, in menu order)
    // to a point, where it is released, or held until release().
    bool dropLoop(int kind, int leaf, Point to, bool letGo = true) {
        return click(KitchenMap::menuRoot()) && click(KitchenMap::category(kind)) &&
               drag({KitchenMap::leaf(kind, leaf), to}, letGo);
    }
    bool key(const std::string& name, int times = 1) {
        const std::string repeat = times > 1 ? "--repeat " + std::to_string(times) + " --delay 2 " : "";
        return run(moveTo(512, 384) + " key " + repeat + name);
    }
    bool resize(int w, int h) { return run("windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h)); }
    // With no window manager to iconify it, a minimised window is an unmapped one: the
    // request goes out, and the unmapping is done by hand.
    bool minimise() { return run("windowminimize " + window) && run("windowunmap --sync " + window); }
    bool restore() { return run("windowmap --sync " + window); }
    // Keys go where the pointer is; a window too small to hold the pointer takes them once
    // it has the focus.
    bool focus() { return run("windowfocus --sync " + window); }

private:
    std::string path(const std::vector<Point>& points, int stepPixels) const {
        std::string command;
        for (size_t i = 1; i < points.size(); ++i) {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / stepPixels));
            for (int s = 1; s <= steps; ++s) {
                command += " " + moveTo(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps) + " sleep 0.01";
            }
        }
        return command;
    }
    std::string moveTo(int x, int y) const {
        return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y);
    }
    bool run(const std::string& args, std::string* out = nullptr) {
        const std::string command = "DISPLAY=" + display + " timeout 30 xdotool " + args;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return false;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            if (out) *out += buffer;
        return pclose(pipe) == 0;
    }

    std::string display;
    std::string window;
};
