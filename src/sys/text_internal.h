// What the two back ends of sys/text share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/text.h"

namespace sys {

// A pixel write clipped to the buffer.
struct TextTarget {
    int width, height, stride;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void Put(uint16_t* pixels, int x, int y, uint16_t value) const {
        if (Inside(x, y)) pixels[static_cast<size_t>(y) * stride + x] = value;
    }
    // Coverage only grows: where glyphs overlap the stronger ink stays.
    void Cover(uint8_t* coverage, int x, int y, int value) const {
        if (!Inside(x, y)) return;
        uint8_t& c = coverage[static_cast<size_t>(y) * stride + x];
        if (value > c) c = static_cast<uint8_t>(value);
    }
};

struct TextFace;

// What a face of one back end does; a face keeps the table of the back end that opened it.
struct TextFaceOps {
    bool (*hasGlyph)(const TextFace* face, const CodePageChar& c);
    int (*width)(const TextFace* face, const char* text);
    void (*render)(const TextFace* face, const char* text, int x, int y, const TextTarget& target,
                   uint16_t* pixels, uint16_t value);
    void (*renderCoverage)(const TextFace* face, const char* text, int x, int y,
                           const TextTarget& target, uint8_t* coverage, int grow);
};

struct TextFace {
    const TextFaceOps* ops = nullptr;
    int cellHeight = 0;
    int ascent = 0;
    int codePage = 0;
    bool emboldened = false;  // bold asked of a face without a bold style
    bool standIn = false;     // the name matched no face: DejaVu Sans stands in
    std::string family;
    void* ft = nullptr;  // FT_Face of the real back end
};

// A face of the null back end: boxes of fixed metrics.
TextFace* OpenNullTextFace(int cellHeight, int codePage);

}  // namespace sys
