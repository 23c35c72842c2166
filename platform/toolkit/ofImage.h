#pragma once
// Images over FreeImage: load, draw, allocate, grab the screen, resize, save.
#include <cstdint>
#include <string>
#include <vector>

enum ofImageType { OF_IMAGE_GRAYSCALE = 0, OF_IMAGE_COLOR = 1, OF_IMAGE_COLOR_ALPHA = 2, OF_IMAGE_UNDEFINED = 3 };
enum ofImageQualityType {
    OF_IMAGE_QUALITY_BEST = 0,
    OF_IMAGE_QUALITY_HIGH,
    OF_IMAGE_QUALITY_MEDIUM,
    OF_IMAGE_QUALITY_LOW,
    OF_IMAGE_QUALITY_WORST
};

class ofImage {
public:
    ofImage() = default;

    // Relative names resolve against the data folder. On failure logs
    // "Couldn't load image from <name>" and leaves the image empty.
    bool loadImage(const std::string& fileName);
    // Format from the extension; quality applies to JPEG only.
    bool saveImage(const std::string& fileName, ofImageQualityType quality = OF_IMAGE_QUALITY_BEST) const;

    void allocate(int w, int h, ofImageType type);
    void clear();
    // Window pixels, stored top row first.
    void grabScreen(int x, int y, int w, int h);
    // Bicubic.
    void resize(int w, int h);
    void setFromPixels(const uint8_t* pixels, int w, int h, ofImageType type);

    // At its own size, top-left corner at (x, y). An empty image draws nothing and warns.
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

    float getWidth() const { return float(width); }
    float getHeight() const { return float(height); }
    ofImageType getImageType() const { return type; }
    bool isAllocated() const { return width > 0 && height > 0; }
    // Pixels top row first, channels per pixel by type (1, 3 or 4).
    const std::vector<uint8_t>& getPixels() const { return pixels; }
    int getBytesPerPixel() const;

private:
    void pixelsChanged();

    int width = 0;
    int height = 0;
    ofImageType type = OF_IMAGE_UNDEFINED;
    std::vector<uint8_t> pixels;
    // The RGBA copy that drawing hands to the renderer, made on the first draw after a change.
    mutable std::vector<uint8_t> drawPixels;
    mutable bool drawPixelsStale = true;
};
