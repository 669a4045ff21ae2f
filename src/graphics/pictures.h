// Plain pictures: Image16 (u16 width, u16 height, RGB565 pixels) and Image8 (u16 width,
// u16 height, 256 u16 palette entries, index bytes), and the screen-size BMP reader.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kImage16HeaderBytes = 4;
constexpr int kImage8PaletteOffset = 4;
constexpr int kImage8PixelOffset = 516;
constexpr int kBmpMaxWidth = 800;
constexpr int kBmpMaxHeight = 600;
// What LoadBmpScreen565 may write: an Image16 of the largest screen.
constexpr size_t kBmpScreenImageWords = 2 + static_cast<size_t>(kBmpMaxWidth) * kBmpMaxHeight;

// 0 when the bytes hold a whole picture of the size its header gives, else -1.
int CheckImage16(const uint8_t* bytes, size_t size);
int CheckImage8(const uint8_t* bytes, size_t size);

// A 640 x 480 or 800 x 600 BMP (1, 4, 8 bits with RLE8/RLE4, 16 or 32 bits with or without
// channel masks, 24 bits; bottom-up or top-down) into out as an Image16 (top row first). 0, or
// -1 with out's size set to 0 x 0 for a file that is not read and, given room, why in `why`.
int DecodeBmpScreen565(const uint8_t* bytes, size_t size, uint16_t* out, char* why = nullptr,
                       size_t whySize = 0);
// The same from a loose file; -1 with out untouched and `why` empty when it cannot be opened.
int LoadBmpScreen565(const char* path, uint16_t* out, char* why = nullptr, size_t whySize = 0);
