// Screenshots: the next free "%.8d.BMP" name of the working directory and the 24-bit
// bottom-up BMP encoder of an RGB565 picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rgb565.h"

constexpr int kBmpHeaderBytes = 54;
constexpr int kScreenshotNameSize = 16;

// The number of the next screenshot among the ".bmp" names of a directory: one above the
// leading number of the highest-sorting name (0 without one), 0 when no name sorts above
// "0"; a number whose "%.8d.BMP" is taken (in any case) moves on to the next free one.
int NextScreenshotNumber(const std::vector<std::string>& names);
// "%.8d.BMP" of the number into out (kScreenshotNameSize bytes).
void ScreenshotName(int number, char* out);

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

// Writes the picture as the next screenshot of the working directory: 0, or -1 when the
// picture is empty, the buffer cannot be had or the file cannot be written (one diagnostic
// line; never the file layer's retry box).
int SaveScreenshot(int width, int height, const uint16_t* pixels);
