// The outlined-font and glyph-record writer: glyphs as pixel masks in, GlyphRecords and
// OutlinedFont files out. Errors throw std::runtime_error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qftool {

struct EdgePixel {
    int x = 0, y = 0;
    int w = 0;  // background weight
    int k = 0;  // outline weight; the body gets T - k - w
};

// One glyph or picture: masks of one byte a pixel (non-zero = set), rows top-down.
struct GlyphPlanes {
    int width = 0, height = 0;
    std::vector<uint8_t> body, outline;
    int totalWeight = 0;           // T: 0 without edge pixels
    std::vector<EdgePixel> edges;  // any order; the pixel (0, 0) cannot be encoded and is dropped
    GlyphPlanes() = default;
    GlyphPlanes(int w, int h)
        : width(w), height(h), body(static_cast<size_t>(w) * h), outline(body) {}
    uint8_t& Body(int x, int y) { return body[static_cast<size_t>(y) * width + x]; }
    uint8_t& Outline(int x, int y) { return outline[static_cast<size_t>(y) * width + x]; }
};

// The record; field4 is the advance byte | bearing << 8 for a font glyph, the width for a
// text picture.
std::vector<uint8_t> EncodeGlyphRecord(const GlyphPlanes& glyph, unsigned field4);

// One character code of a font: a record, or none with an advance (0 for a code the font lacks).
struct FontCode {
    std::vector<uint8_t> record;
    int advance = 0;
};
std::vector<uint8_t> AssembleOutlinedFont(const std::array<FontCode, 256>& codes);

// The outline of a body: every clear pixel next to a body pixel (8-neighbourhood).
void OutlineAroundBody(GlyphPlanes& glyph);

}  // namespace qftool
