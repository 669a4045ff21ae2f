// Pictures built pixel by pixel for the image-writer tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qftool/png_io.h"

// Makes a fully transparent picture and sets single pixels in it.
inline qftool::RgbaImage Blank(int w, int h) {
    return qftool::RgbaImage{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 0)};
}

inline void Set(qftool::RgbaImage& img, int x, int y, uint8_t r, uint8_t g, uint8_t b,
                uint8_t a = 255) {
    // Pixel (2, 1) of a picture 4 wide starts at byte (1 * 4 + 2) * 4 = 24.
    uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}
