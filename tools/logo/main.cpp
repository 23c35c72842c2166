// Draws the title logo: a cooking pot whose steam carries the pie menu's shapes (the round
// root, the square of the drums, the pentagon of the bass, the hexagon of the leads), with a
// loop's wave on its belly. Every shape is an inside test, sampled 4 × 4 per pixel.
// Usage: kitchen-logo OUTPUT.png
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 360;
constexpr int samples = 4;
const float pi = 3.14159265f;

// Straight colour and alpha, each in 0..1. Canvas::fill premultiplies them as it composites.
struct Colour {
    float r, g, b, a;
};

// Splits a 0xRRGGBB value into 0..1 channels; 0xE8553B gives red 232/255, about 0.91.
Colour hex(unsigned rgb, float alpha = 1) {
    return {float((rgb >> 16) & 0xff) / 255, float((rgb >> 8) & 0xff) / 255, float(rgb & 0xff) / 255, alpha};
}

using Inside = std::function<bool(float x, float y)>;

// Premultiplied RGBA, composited "over" one shape at a time.
class Canvas {
public:
    // All zeros is fully transparent, so pixels no shape touches are saved with alpha 0.
    Canvas() : pixels(size_t(width) * height * 4, 0.0f) {}

    // Only the box [x0, x1) × [y0, y1) is sampled.
    void fill(const Inside& inside, Colour c, int x0, int y0, int x1, int y1) {
        // Parts of a shape outside the box are not drawn, so each caller's box must cover its
        // shape. The box is then cut to the canvas.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                // Sixteen samples at the centres of a 4 × 4 grid, at offsets 0.125, 0.375, 0.625
                // and 0.875 within the pixel.
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx)
                        hits += inside(x + (sx + 0.5f) / samples, y + (sy + 0.5f) / samples);
                if (hits == 0) continue;
                // Coverage scales the colour's alpha: 8 of 16 hits at alpha 0.55 give 0.275.
                float a = c.a * float(hits) / (samples * samples);
                float* p = &pixels[(size_t(y) * width + x) * 4];
                // The premultiplied "over" rule adds the new colour weighted by a to what lies
                // below scaled by 1 - a, so shapes must be filled back to front.
                p[0] = c.r * a + p[0] * (1 - a);
                p[1] = c.g * a + p[1] * (1 - a);
                p[2] = c.b * a + p[2] * (1 - a);
                p[3] = a + p[3] * (1 - a);
            }
    }

    bool save(const char* path) const {
        FIBITMAP* image = FreeImage_Allocate(width, height, 32);
        if (!image) return false;
        for (int y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(image, height - 1 - y);  // FreeImage stores bottom-up
            for (int x = 0; x < width; ++x) {
                const float* p = &pixels[(size_t(y) * width + x) * 4];
                float a = p[3];
                auto channel = [a](float premultiplied) {
                    // Dividing by alpha turns the colour back into straight colour. Fully
                    // transparent pixels get 0, and the clamp catches rounding past 1.
                    return BYTE(std::lround(std::clamp(a > 0 ? premultiplied / a : 0.0f, 0.0f, 1.0f) * 255));
                };
                // The FI_RGBA offsets put each channel where FreeImage's byte order expects it.
                row[x * 4 + FI_RGBA_RED] = channel(p[0]);
                row[x * 4 + FI_RGBA_GREEN] = channel(p[1]);
                row[x * 4 + FI_RGBA_BLUE] = channel(p[2]);
                row[x * 4 + FI_RGBA_ALPHA] = BYTE(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
            }
        }
        bool ok = FreeImage_Save(FIF_PNG, image, path, PNG_DEFAULT);
        // The bitmap is freed whether or not the save succeeded.
        FreeImage_Unload(image);
        return ok;
    }

private:
    std::vector<float> pixels;
};

Inside ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        // Dividing by the radii turns the test into the unit circle, whatever the radii.
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}

Inside ring(float cx, float cy, float r, float thickness) {
    return [=](float x, float y) {
        float d = std::hypot(x - cx, y - cy);
        // A band of the given thickness centred on the circle of radius r.
        return std::abs(d - r) <= thickness / 2;
    };
}

Inside roundedBox(float x0, float y0, float x1, float y1, float radius) {
    return [=](float x, float y) {
        // qx and qy are how far the point lies beyond the box shrunk by radius. Both are positive
        // only near a corner, and there the point must lie within radius of the inner corner. With
        // radius 12, the exact corner (x0, y0) has qx = qy = 12 and 288 > 144, so it lies outside.
        float qx = std::max({x0 + radius - x, x - (x1 - radius), 0.0f});
        float qy = std::max({y0 + radius - y, y - (y1 - radius), 0.0f});
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && qx * qx + qy * qy <= radius * radius;
    };
}

// A regular polygon, convex: inside every edge's half-plane.
Inside polygon(float cx, float cy, float r, int corners, float turn) {
    std::vector<float> px, py;
    for (int i = 0; i < corners; ++i) {
        // Subtracting pi / 2 puts vertex 0 straight above the centre when turn is 0, since y grows
        // downward.
        float a = turn + 2 * pi * float(i) / float(corners) - pi / 2;
        px.push_back(cx + r * std::cos(a));
        py.push_back(cy + r * std::sin(a));
    }
    return [=](float x, float y) {
        for (int i = 0; i < corners; ++i) {
            int j = (i + 1) % corners;
            // For this vertex order the cross product is positive on the centre's side of each
            // edge. A square with turn 0 and radius r gives r² for the centre against edge 0.
            // Points exactly on an edge count as inside.
            if ((px[j] - px[i]) * (y - py[i]) - (py[j] - py[i]) * (x - px[i]) < 0) return false;
        }
        return true;
    };
}

Inside inset(const Inside& outer, const Inside& hole) {
    return [=](float x, float y) { return outer(x, y) && !hole(x, y); };
}

// A stroke of the given thickness along a polyline.
Inside stroke(std::vector<float> xs, std::vector<float> ys, float thickness) {
    const float half = thickness / 2;
    return [=](float x, float y) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            float ex = xs[i + 1] - xs[i], ey = ys[i + 1] - ys[i];
            // Projects the point onto segment i and clamps t to [0, 1], so the nearest point stays
            // between the segment's ends.
            float t = std::clamp(((x - xs[i]) * ex + (y - ys[i]) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            if (std::hypot(x - xs[i] - t * ex, y - ys[i] - t * ey) <= half) return true;
        }
        return false;
    };
}

// y = f(x) between x0 and x1.
Inside curve(const std::function<float(float)>& f, float x0, float x1, float thickness) {
    std::vector<float> xs, ys;
    // 49 samples of f give 48 straight segments.
    for (int i = 0; i <= 48; ++i) {
        xs.push_back(x0 + (x1 - x0) * float(i) / 48);
        ys.push_back(f(xs.back()));
    }
    return stroke(xs, ys, thickness);
}

// A steam trail rising from the pot, one sway to each side.
Inside steam(float x0, float yBottom, float yTop, float sway, float phase, float thickness) {
    std::vector<float> xs, ys;
    for (int i = 0; i <= 40; ++i) {
        // x sways through one full sine period from bottom to top. A yTop smaller than yBottom
        // makes the trail rise up the image.
        xs.push_back(x0 + sway * std::sin(phase + float(i) / 40 * 2 * pi));
        ys.push_back(yBottom + (yTop - yBottom) * float(i) / 40);
    }
    return stroke(xs, ys, thickness);
}

// Paint order matters: each fill composites over the earlier ones, so later shapes cover earlier
// ones.
void drawLogo(Canvas& c) {
    const Colour cream = hex(0xFFF1D6);
    const Colour potRed = hex(0xE8553B);
    const Colour potDark = hex(0xB23A2B);

    // Shadow, steam behind everything, then the pot.
    c.fill(ellipse(320, 340, 170, 12), hex(0x000000, 0.35f), 140, 320, 500, 356);
    c.fill(steam(250, 190, 120, 10, 0.0f, 7), hex(0xFFF1D6, 0.55f), 220, 110, 280, 196);
    c.fill(steam(320, 190, 150, 8, 1.5f, 7), hex(0xFFF1D6, 0.55f), 295, 140, 345, 196);
    c.fill(steam(390, 190, 120, 10, 3.0f, 7), hex(0xFFF1D6, 0.55f), 360, 110, 420, 196);

    // The handles come before the body, which covers their inner ends.
    c.fill(roundedBox(140, 226, 200, 250, 12), potDark, 138, 224, 202, 252);
    c.fill(roundedBox(440, 226, 500, 250, 12), potDark, 438, 224, 502, 252);
    c.fill(roundedBox(185, 196, 455, 336, 46), potRed, 180, 190, 460, 340);
    c.fill(ellipse(235, 240, 22, 36), hex(0xFFFFFF, 0.22f), 210, 200, 260, 280);
    // A loop's wave across the belly.
    c.fill(curve([](float x) { return 280 + 16 * std::sin((x - 205) / 230 * 4 * pi); }, 212, 428, 9), cream, 200, 255,
           440, 305);
    // The rim comes after the body and covers its top edge; a lighter strip is then laid inside
    // the rim.
    c.fill(roundedBox(170, 184, 470, 210, 13), potDark, 165, 180, 475, 214);
    c.fill(roundedBox(176, 188, 464, 200, 6), hex(0xFF8A5C), 170, 184, 470, 204);

    // The menu's shapes carried up by the steam, each with a light outline.
    struct Node {
        float x, y, r;
        int corners;  // 0: a circle
        unsigned colour;
        float turn;
    };
    // A round root, a square, a pentagon and a hexagon, each with its own colour and turn.
    const Node nodes[] = {
        {245, 100, 34, 4, 0x3CC8B4, 0.26f},
        {320, 62, 30, 0, 0xFFFFFF, 0},
        {395, 100, 36, 5, 0xFFC83C, -0.15f},
        {320, 132, 22, 6, 0xFF6F91, 0.3f},
    };
    for (const Node& n : nodes) {
        // The box reaches past the outline's radius n.r + 4, so no part of the outline is cut off.
        int x0 = int(n.x - n.r - 6), y0 = int(n.y - n.r - 6), x1 = int(n.x + n.r + 7), y1 = int(n.y + n.r + 7);
        Inside outer = n.corners ? polygon(n.x, n.y, n.r + 4, n.corners, n.turn) : ellipse(n.x, n.y, n.r + 4, n.r + 4);
        Inside body = n.corners ? polygon(n.x, n.y, n.r, n.corners, n.turn) : ellipse(n.x, n.y, n.r, n.r);
        // Only the band between outline and body is filled with cream, so the body's 0.85 alpha
        // shows the steam and background behind it, not cream.
        c.fill(inset(outer, body), cream, x0, y0, x1, y1);
        c.fill(body, hex(n.colour, 0.85f), x0, y0, x1, y1);
    }
    // Loops ring the root, as beats around a clock.
    c.fill(ring(320, 62, 44, 4), hex(0xFFF1D6, 0.7f), 270, 12, 370, 112);
    for (int i = 0; i < 8; ++i) {
        // Eight dots 45° apart, starting straight above the root, alternating between two colours.
        float a = 2 * pi * float(i) / 8 - pi / 2;
        float x = 320 + 44 * std::cos(a), y = 62 + 44 * std::sin(a);
        c.fill(ellipse(x, y, 5, 5), i % 2 ? hex(0xFFC83C) : hex(0x3CC8B4), int(x) - 7, int(y) - 7, int(x) + 8,
               int(y) + 8);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kitchen-logo OUTPUT.png\n");
        return 2;
    }
    std::filesystem::path out(argv[1]);
    // Creates any missing folders on the output path before FreeImage writes to it.
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    // FreeImage is initialised only for drawing and saving, and shut down before any error is
    // reported.
    FreeImage_Initialise();
    Canvas canvas;
    drawLogo(canvas);
    bool ok = canvas.save(argv[1]);
    FreeImage_DeInitialise();
    if (!ok) {
        std::fprintf(stderr, "kitchen-logo: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
