// The 16-bit software pixel kernels: copies, clears, blends, tints, fades, resampling and
// outline marking over raw RGB565 buffers (pointer + row length in pixels). Pixel 0 is
// transparent wherever a kernel keys, blends or tints. Callers pass rectangles that fit.
//
// An Image16 in memory is u16 width, u16 height, then width x height pixels (no padding);
// kernels that take one get a pointer to its first u16. An Image8 is given as its bytes.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/rgb565.h"

constexpr int kBlendLevels = 33;        // levels 0..32: thirty-seconds of the way
constexpr int kShiftTableSize = 1025;   // log2 of the powers of two up to 1024
constexpr int kBrightnessEntries = 64;  // per level

// Moving a channel a towards b by level L: a + table[L][b - a] (rounded, ties to even).
// blue is indexed by 127 + d, green and red by 63 + d, d in channel units.
struct BlendTableSet {
    int8_t blue[kBlendLevels][256];
    int16_t green[kBlendLevels][128];  // the move in green units, at the green position
    int16_t red[kBlendLevels][128];    // at the red position, wrapping in 16 bits
};
extern const BlendTableSet BlendTables;

extern const std::array<uint8_t, kShiftTableSize> ShiftTable;

// entry [L][v]: v darkened to about v x (32 - L) / 32; blue never below 1.
struct BrightnessTableSet {
    uint8_t blue[kBlendLevels][kBrightnessEntries];
    uint16_t green[kBlendLevels][kBrightnessEntries];  // at the green position
    uint16_t red[kBlendLevels][kBrightnessEntries];    // at the red position; 32 entries used
};
extern const BrightnessTableSet BrightnessTables;

// Image16 header access.
inline int Image16Width(const uint16_t* image) {
    return image[0];
}
inline int Image16Height(const uint16_t* image) {
    return image[1];
}
inline const uint16_t* Image16Pixels(const uint16_t* image) {
    return image + 2;
}
inline uint16_t* Image16Pixels(uint16_t* image) {
    return image + 2;
}

// flags bit 0 mirrors each row, bit 1 flips the rows. Negative coordinates count as 0;
// nothing when width or height (as 16-bit signed) is below 1. The far edge is not clipped.
void BlitRect16(int srcX, int srcY, int width, int height, int srcRowLength, const uint16_t* src,
                int dstX, int dstY, int dstRowLength, uint16_t* dst, int flags);
// As BlitRect16; source pixels of 0 are not written.
void BlitRectKeyed16(int srcX, int srcY, int width, int height, int srcRowLength,
                     const uint16_t* src, int dstX, int dstY, int dstRowLength, uint16_t* dst,
                     int flags);
void ClearRect16(int x, int y, int width, int height, int rowLength, uint16_t* pixels);
// Into the locked render target (row length RenderTargetPitch), RGB555 on a 555 display.
void DrawImage16(int x, int y, const uint16_t* image);
void TintRect16(uint16_t colour, int level, int width, int height, int rowLength, uint16_t* pixels);
void BlendImage16(int level, const uint16_t* src, uint16_t* pixels);
void BlendPalettedImage(uint16_t colour, const uint8_t* image8, uint16_t* pixels);
// BlendPalettedImage on the picture's columns col .. col + width - 1 of rows row .. row + height
// - 1, in place in rows of rowLength pixels: pixels is where the picture's (col, row) goes. The
// caller keeps the rectangle inside the picture and the rows.
void BlendPalettedRect(uint16_t colour, const uint8_t* image8, int col, int row, int width,
                       int height, uint16_t* pixels, int rowLength);
void FadeStepTowards(const uint16_t* target, uint16_t* image);
// A negative stepInteger writes each output row right to left.
void ScaleImage16(int outWidth, int outHeight, int stepFraction, int stepInteger,
                  const uint16_t* src, uint16_t* out);
void ShrinkImage16(int percent, int mirror, const uint16_t* src, const uint16_t* background,
                   uint16_t* out);

// One output pixel of a shrink, as its source box holds it: the colour sums of the box's
// opaque pixels, their count and the box's size. A picture shrunk often to the same sizes
// keeps its boxes and replays them over each new background.
struct ShrinkBox {
    uint32_t r = 0, g = 0, b = 0;
    uint16_t opaque = 0, total = 0;
};
// The boxes of ShrinkImage16(percent, 0, src, ...), one per output pixel in row order, into
// boxes; the number written, or -1 (nothing written) when more than capacity.
int RecordShrinkBoxes(int percent, const uint16_t* src, ShrinkBox* boxes, int capacity);
// The pixels ShrinkImage16(percent, 0, src, background, out) gives, from src's boxes.
void ShrinkFromBoxes(int percent, int srcWidth, int srcHeight, const ShrinkBox* boxes,
                     const uint16_t* background, uint16_t* out);

void OutlineMask16(uint16_t value, int width, int height, int rowLength, const uint16_t* src,
                   uint16_t* dst);

inline int ClampLevel(int level) {
    return level < 0 ? 0 : (level > 32 ? 32 : level);
}

// One RGB565 colour moved towards another by level thirty-seconds (clamped to 0..32).
// Inline: the blending kernels call it once a pixel.
inline uint16_t BlendPixel565(uint16_t from, uint16_t towards, int level) {
    level = ClampLevel(level);
    int b = (from & kBlueMask) + BlendTables.blue[level][127 + Blue565(towards) - Blue565(from)];
    int g = (from & kGreenMask) + BlendTables.green[level][63 + Green565(towards) - Green565(from)];
    int r = (from & kRedMask) + BlendTables.red[level][63 + Red565(towards) - Red565(from)];
    return static_cast<uint16_t>((r & kRedMask) | (g & kGreenMask) | (b & kBlueMask));
}
