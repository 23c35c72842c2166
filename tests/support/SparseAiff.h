#pragma once
// An AIFF file of 16-bit stereo at 44.1 kHz whose header declares `frames` frames, with a
// sparse body of the size they take: the file holds all it says, in zeros that take no disk.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

inline bool writeSparseAiff(const std::string& path, uint32_t frames) {
    auto be = [](std::string& to, uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) to += char(v >> (8 * i) & 0xFF);
    };
    const uint64_t body = uint64_t(frames) * 4;
    std::string h = "FORM";
    be(h, uint32_t(4 + 26 + 16 + body), 4);
    h += "AIFFCOMM";
    be(h, 18, 4);
    be(h, 2, 2);
    be(h, frames, 4);
    be(h, 16, 2);
    h += std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);  // 44100 as an 80-bit float
    h += "SSND";
    be(h, uint32_t(8 + body), 4);
    be(h, 0, 4);
    be(h, 0, 4);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    if (std::fclose(f) != 0 || !written) return false;
    std::error_code failed;
    std::filesystem::resize_file(path, h.size() + body, failed);
    return !failed;
}
