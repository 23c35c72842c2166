#include "ofImage.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"

namespace {

int channelsOf(ofImageType type) {
    switch (type) {
        case OF_IMAGE_GRAYSCALE: return 1;
        case OF_IMAGE_COLOR: return 3;
        case OF_IMAGE_COLOR_ALPHA: return 4;
        case OF_IMAGE_UNDEFINED: break;
    }
    return 0;
}

// FreeImage keeps rows bottom first and colour bytes in its own order (BGR on x86).
FIBITMAP* toBitmap(const std::vector<uint8_t>& pixels, int w, int h, ofImageType type) {
    int channels = channelsOf(type);
    FIBITMAP* bmp = FreeImage_Allocate(w, h, channels * 8);
    if (!bmp) return nullptr;
    if (channels == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(bmp);
        for (int i = 0; i < 256; i++) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    for (int y = 0; y < h; y++) {
        const uint8_t* src = pixels.data() + size_t(y) * w * channels;
        BYTE* dst = FreeImage_GetScanLine(bmp, h - 1 - y);
        for (int x = 0; x < w; x++, src += channels, dst += channels) {
            if (channels == 1) {
                dst[0] = src[0];
                continue;
            }
            dst[FI_RGBA_RED] = src[0];
            dst[FI_RGBA_GREEN] = src[1];
            dst[FI_RGBA_BLUE] = src[2];
            if (channels == 4) dst[FI_RGBA_ALPHA] = src[3];
        }
    }
    return bmp;
}

// The way back: rows top first, channels in R, G, B, A order.
void copyFromBitmap(FIBITMAP* bmp, int channels, std::vector<uint8_t>& pixels) {
    int w = int(FreeImage_GetWidth(bmp));
    int h = int(FreeImage_GetHeight(bmp));
    pixels.assign(size_t(w) * h * channels, 0);
    for (int y = 0; y < h; y++) {
        const BYTE* src = FreeImage_GetScanLine(bmp, h - 1 - y);
        uint8_t* dst = pixels.data() + size_t(y) * w * channels;
        for (int x = 0; x < w; x++, src += channels, dst += channels) {
            if (channels == 1) {
                dst[0] = src[0];
                continue;
            }
            dst[0] = src[FI_RGBA_RED];
            dst[1] = src[FI_RGBA_GREEN];
            dst[2] = src[FI_RGBA_BLUE];
            if (channels == 4) dst[3] = src[FI_RGBA_ALPHA];
        }
    }
}

// Any bitmap FreeImage can load becomes grey, RGB or RGBA in 8-bit channels.
bool fromBitmap(FIBITMAP* source, int& w, int& h, ofImageType& type, std::vector<uint8_t>& pixels) {
    FIBITMAP* bmp = nullptr;
    FREE_IMAGE_TYPE kind = FreeImage_GetImageType(source);
    bool hasAlpha = FreeImage_IsTransparent(source) || FreeImage_GetColorType(source) == FIC_RGBALPHA ||
                    kind == FIT_RGBA16 || kind == FIT_RGBAF;
    bool grey = kind == FIT_BITMAP && FreeImage_GetBPP(source) == 8 && FreeImage_GetColorType(source) == FIC_MINISBLACK;
    if (kind == FIT_BITMAP || kind == FIT_RGB16 || kind == FIT_RGBA16) {
        bmp = grey       ? FreeImage_Clone(source)
              : hasAlpha ? FreeImage_ConvertTo32Bits(source)
                         : FreeImage_ConvertTo24Bits(source);
    } else if (FIBITMAP* standard = FreeImage_ConvertToStandardType(source, TRUE)) {
        bmp = hasAlpha ? FreeImage_ConvertTo32Bits(standard) : FreeImage_ConvertTo24Bits(standard);
        FreeImage_Unload(standard);
    }
    if (!bmp) return false;

    type = grey ? OF_IMAGE_GRAYSCALE : hasAlpha ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR;
    int channels = channelsOf(type);
    w = int(FreeImage_GetWidth(bmp));
    h = int(FreeImage_GetHeight(bmp));
    copyFromBitmap(bmp, channels, pixels);
    FreeImage_Unload(bmp);
    return w > 0 && h > 0;
}

int jpegFlags(ofImageQualityType quality) {
    switch (quality) {
        case OF_IMAGE_QUALITY_BEST: return JPEG_QUALITYSUPERB;
        case OF_IMAGE_QUALITY_HIGH: return JPEG_QUALITYGOOD;
        case OF_IMAGE_QUALITY_MEDIUM: return JPEG_QUALITYNORMAL;
        case OF_IMAGE_QUALITY_LOW: return JPEG_QUALITYAVERAGE;
        case OF_IMAGE_QUALITY_WORST: break;
    }
    return JPEG_QUALITYBAD;
}

// The part file is made here and now, a regular file of this save's own: a link or a
// FIFO someone left under its name is refused (never written through, never waited on),
// so nothing outside the folder is written and the frame loop cannot block in open.
// Every byte written and the file closed, each checked: a full disk shows in one of them,
// not in the encoder. `created` says whether the name is this save's to remove.
bool writeWhole(const std::string& path, const BYTE* bytes, DWORD size, std::string& reason, bool& created) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    created = fd >= 0;
    if (!created) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (DWORD done = 0; ok && done < size;) {
        const ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) done += DWORD(put);
    }
    if (!ok) reason = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// A part file is renamed or removed within moments of its save; one older than this was left
// by a program that was killed while it saved, and only takes room.
constexpr auto kStalePartAge = std::chrono::minutes(10);

void removeStaleParts(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path folder = fs::path(path).parent_path();
    const auto now = fs::file_time_type::clock::now();
    for (auto it = fs::directory_iterator(folder.empty() ? "." : folder, ignored); it != fs::directory_iterator();
         it.increment(ignored)) {
        const fs::path& part = it->path();
        if (part.extension() != ".part" || !it->is_regular_file(ignored)) continue;
        // Only a part of an image: the name before ".part" has an image format's extension.
        if (FreeImage_GetFIFFromFilename(part.stem().c_str()) == FIF_UNKNOWN) continue;
        std::error_code unreadable;
        const auto written = it->last_write_time(unreadable);
        if (!unreadable && now - written > kStalePartAge) fs::remove(part, ignored);
    }
}

}  // namespace

bool ofImage::loadImage(const std::string& fileName) {
    std::string path = ofToDataPath(fileName);
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    FIBITMAP* bmp = format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format)
                        ? FreeImage_Load(format, path.c_str(), 0)
                        : nullptr;
    bool ok = bmp && fromBitmap(bmp, width, height, type, pixels);
    if (bmp) FreeImage_Unload(bmp);
    if (!ok) {
        clear();
        ofLog(OF_LOG_ERROR, "Couldn't load image from " + fileName);
        return false;
    }
    pixelsChanged();
    return true;
}

bool ofImage::saveImage(const std::string& fileName, ofImageQualityType quality) const {
    if (!isAllocated()) {
        ofLog(OF_LOG_WARNING, "ofImage: saveImage(): nothing to save to " + fileName);
        return false;
    }
    std::string path = ofToDataPath(fileName);
    FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(format)) {
        ofLog(OF_LOG_ERROR, "ofImage: saveImage(): no image format for the name " + fileName);
        return false;
    }
    int flags = 0;
    if (format == FIF_JPEG)
        flags = jpegFlags(quality);
    else if (quality != OF_IMAGE_QUALITY_BEST)
        ofLog(OF_LOG_WARNING, "ofImage: saveImage(): the quality applies to JPEG only, not to " + fileName);

    FIBITMAP* bmp = toBitmap(pixels, width, height, type);
    // Formats without an alpha channel get the colour channels only. JPEG claims 32 bits
    // (for CMYK) yet refuses RGBA.
    if (bmp && (!FreeImage_FIFSupportsExportBPP(format, FreeImage_GetBPP(bmp)) ||
                (format == FIF_JPEG && FreeImage_GetBPP(bmp) == 32))) {
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(bmp);
        FreeImage_Unload(bmp);
        bmp = rgb;
    }
    // Encoded in memory, written beside the target and renamed into place only once every
    // byte is written (handed to the system, not synced to the disk): a reader never finds
    // half a file, and a failed save leaves none.
    std::string reason = "the image could not be encoded";
    bool ok = false;
    FIMEMORY* encoded = bmp ? FreeImage_OpenMemory() : nullptr;
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (encoded && FreeImage_SaveToMemory(format, bmp, encoded, flags) &&
        FreeImage_AcquireMemory(encoded, &bytes, &size)) {
        removeStaleParts(path);
        std::string part = path + ".part";
        bool created = false;
        ok = writeWhole(part, bytes, size, reason, created);
        if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
            reason = std::strerror(errno);
            ok = false;
        }
        if (!ok && created) std::remove(part.c_str());
    }
    if (encoded) FreeImage_CloseMemory(encoded);
    if (bmp) FreeImage_Unload(bmp);
    if (!ok) ofLog(OF_LOG_ERROR, "ofImage: saveImage(): couldn't save image to " + path + ": " + reason);
    return ok;
}

void ofImage::allocate(int w, int h, ofImageType newType) {
    if (w <= 0 || h <= 0 || channelsOf(newType) == 0) {
        ofLog(OF_LOG_WARNING, "ofImage: allocate(): no image of %d by %d of type %d", w, h, int(newType));
        clear();
        return;
    }
    width = w;
    height = h;
    type = newType;
    pixels.assign(size_t(w) * h * channelsOf(newType), 0);
    pixelsChanged();
}

void ofImage::clear() {
    width = height = 0;
    type = OF_IMAGE_UNDEFINED;
    pixels.clear();
    pixelsChanged();
}

void ofImage::grabScreen(int x, int y, int w, int h) {
    allocate(w, h, OF_IMAGE_COLOR);
    if (!isAllocated()) return;
    ofRenderer* renderer = ofGetRenderer();
    std::vector<uint8_t> rgb;
    if (renderer && renderer->readPixels(x, y, w, h, rgb) && rgb.size() == pixels.size())
        pixels.swap(rgb);
    else
        ofLog(OF_LOG_WARNING, "ofImage: grabScreen(): no window pixels to read; the image stays black");
    pixelsChanged();
}

void ofImage::resize(int w, int h) {
    if (!isAllocated()) return;
    if (w <= 0 || h <= 0) {
        ofLog(OF_LOG_WARNING, "ofImage: resize(): can't resize to %d by %d", w, h);
        return;
    }
    FIBITMAP* bmp = toBitmap(pixels, width, height, type);
    FIBITMAP* scaled = bmp ? FreeImage_Rescale(bmp, w, h, FILTER_BICUBIC) : nullptr;
    if (bmp) FreeImage_Unload(bmp);
    if (!scaled) {
        ofLog(OF_LOG_ERROR, "ofImage: resize(): couldn't resize to %d by %d", w, h);
        return;
    }
    std::vector<uint8_t> out;
    copyFromBitmap(scaled, getBytesPerPixel(), out);
    FreeImage_Unload(scaled);
    width = w;
    height = h;
    pixels.swap(out);
    pixelsChanged();
}

void ofImage::setFromPixels(const uint8_t* source, int w, int h, ofImageType newType) {
    allocate(w, h, newType);
    if (isAllocated() && source) std::copy(source, source + pixels.size(), pixels.begin());
    pixelsChanged();
}

void ofImage::draw(float x, float y) const { draw(x, y, getWidth(), getHeight()); }

void ofImage::draw(float x, float y, float w, float h) const {
    if (!isAllocated()) {
        ofLog(OF_LOG_WARNING, "ofImage: draw(): the image is empty, nothing to draw");
        return;
    }
    ofRenderer* renderer = ofGetRenderer();
    if (!renderer) return;
    if (drawPixelsStale) {
        int channels = getBytesPerPixel();
        drawPixels.resize(size_t(width) * height * 4);
        const uint8_t* src = pixels.data();
        for (uint8_t* dst = drawPixels.data(); dst != drawPixels.data() + drawPixels.size();
             dst += 4, src += channels) {
            dst[0] = src[0];
            dst[1] = channels >= 3 ? src[1] : src[0];
            dst[2] = channels >= 3 ? src[2] : src[0];
            dst[3] = channels == 4 ? src[3] : 255;
        }
        drawPixelsStale = false;
    }
    renderer->drawImage(drawPixels, width, height, x, y, w, h, ofGetStyle());
}

int ofImage::getBytesPerPixel() const { return channelsOf(type); }

void ofImage::pixelsChanged() {
    drawPixelsStale = true;
    drawPixels.clear();
}
