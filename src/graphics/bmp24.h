// The 24-bit bottom-up BMP file of an RGB565 picture: what a screenshot, the input script's
// grab and qftool's picture writer put on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/rgb565.h"

constexpr int kBmpHeaderBytes = 54;

// Bytes of one 24-bit row with its padding to a multiple of 4.
size_t Bmp24RowBytes(int width);
// The 54-byte header of a 24-bit bottom-up BMP: file size 54 + rows, pixels at 54,
// no compression; image size and resolution 0 unless given.
void WriteBmp24Header(uint8_t* out, int width, int height, uint32_t imageSize = 0,
                      uint32_t pixelsPerMetre = 0);
// One RGB565 pixel as the B, G, R bytes of the file.
inline void Rgb565ToBgr(uint16_t p, uint8_t* out) {
    out[0] = static_cast<uint8_t>(BlueTo8(p));
    out[1] = static_cast<uint8_t>(GreenTo8(p));
    out[2] = static_cast<uint8_t>(RedTo8(p));
}
// One row of RGB565 pixels as file bytes, padding zeroed (Bmp24RowBytes(width) bytes).
void EncodeBmp24Row(const uint16_t* pixels, int width, uint8_t* out);
// The whole file of a width x height RGB565 picture (rows top-down, row length `pitch`);
// empty for an empty picture.
std::vector<uint8_t> EncodeBmp24(int width, int height, const uint16_t* pixels, int pitch);
