#pragma once
// Where things are in the instrument's 1024 × 768 window: the pie menu fans its rings out
// from the bottom centre, 150 pixels a ring, each node's children over the upper half
// circle (the i-th of n at i·π/(n + 1)); the pots lie a third of the height down in their
// quadrants, 256 pixels in radius; a pan of (px, py) moves every pot by (1024 px, 768 py).
#include <cmath>
#include <utility>

class KitchenMap {
public:
    using Point = std::pair<int, int>;
    static constexpr int kDrums = 1, kBass = 2, kLead = 3;
    static constexpr int kPotRadius = 256;

    static Point menuRoot() { return {512, 700}; }
    static Point category(int kind) { return onRing(1, kind - 1, 3); }
    static int leafCount(int kind) { return kind == kLead ? 5 : 4; }
    static Point leaf(int kind, int index) { return onRing(2, index, leafCount(kind)); }
    // The centre of stovetop i's pot under a pan (fractions of the window).
    static Point pot(int stove, double panX = 0.0, double panY = 0.0) {
        const int x = stove == 0 || stove == 3 ? 512 : -512;
        const int y = stove <= 1 ? 256 : -512;
        return {x + int(std::lround(1024 * panX)), y + int(std::lround(768 * panY))};
    }
    static Point offset(Point p, int dx, int dy) { return {p.first + dx, p.second + dy}; }

private:
    static Point onRing(int depth, int index, int count) {
        const double angle = (index + 1) * M_PI / (count + 1);
        const double distance = depth * 150 + 75;
        return {int(std::lround(512 + distance * std::cos(angle))), int(std::lround(768 - distance * std::sin(angle)))};
    }
};
