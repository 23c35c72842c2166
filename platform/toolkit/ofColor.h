#pragma once
// An RGBA colour of four 8-bit channels; opaque white by default.
struct ofColor {
    unsigned char r, g, b, a;

    ofColor() : r(255), g(255), b(255), a(255) {}
    ofColor(int r_, int g_, int b_, int a_ = 255) : r(clamp(r_)), g(clamp(g_)), b(clamp(b_)), a(clamp(a_)) {}

    // 0xRRGGBB, opaque.
    static ofColor fromHex(int hex) { return ofColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff); }

    bool operator==(const ofColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor& o) const { return !(*this == o); }

private:
    static unsigned char clamp(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }
};
