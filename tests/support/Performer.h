#pragma once
// The performer's hands: one xdotool run per gesture, in window pixels of the instrument's
// 1024 × 768 window.
#include <string>
#include <vector>

#include "KitchenMap.h"

class Performer {
public:
    using Point = KitchenMap::Point;

    explicit Performer(std::string display);

    bool findWindow();
    bool click(int x, int y);
    bool click(Point p) { return click(p.first, p.second); }
    // Press at the first point, move through every point in small steps, release at the last.
    bool drag(const std::vector<Point>& points, bool release = true);
    // From the first point through the others, the button as it is (still held after a drag
    // that did not let go), in steps of up to `stepPixels`, 10 ms apart.
    bool move(const std::vector<Point>& points, int stepPixels = 8);
    // Lets go of the button wherever the pointer is.
    bool release();
    // Opens the menu at a kind of loop and drags its leaf-th loop (from 0, in menu order)
    // to a point, where it is released, or held until release().
    bool dropLoop(int kind, int leaf, Point to, bool letGo = true);
    bool key(const std::string& name, int times = 1);
    // Holds a key down for a while, as X repeats it, then lets go.
    bool holdKey(const std::string& name, double seconds);
    // Turns the wheel where the pointer is, a few notches each way, up and down and sideways
    // (X buttons 4 to 7), the mouse buttons as they are.
    bool turnWheel(int notches = 3);
    bool resize(int w, int h);
    // With no window manager to iconify it, a minimised window is an unmapped one: the
    // request goes out, and the unmapping is done by hand.
    bool minimise();
    bool restore();
    // Keys go where the pointer is; a window too small to hold the pointer takes them once
    // it has the focus.
    bool focus();

private:
    std::string path(const std::vector<Point>& points, int stepPixels) const;
    std::string moveTo(int x, int y) const;
    bool run(const std::string& args, std::string* out = nullptr);

    std::string display;
    std::string window;
};
