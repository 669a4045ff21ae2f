// Sprite frame files (".SPR"): a 32-byte header, an image block in one of the encodings, and
// an optional alpha part that blends soft edges and shadows over the background.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSpriteFrameHeaderSize = 32;
constexpr int kMaxPaletteBytes = 512;
constexpr int kAlphaColumnLayout = 0x11;  // high byte of the alpha layout word

enum SpriteEncoding : int {
    kEncodingInPlace = 0,
    kEncodingRaw = 1,
    kEncodingRle16 = 3,
    kEncodingPalettedRle = 5,
    kEncodingImage8 = 8,  // a blend picture: never decoded, drawn by its levels
};

// A loaded frame: the file image and its byte count, in one allocation, so that the frame's
// address names the frame. The file bytes follow the header at an 8-byte aligned address.
struct SpriteFrame {
    uint32_t size;
    uint32_t reserved;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

// A copy of the file image; nullptr when out of memory. Freed with FreeSpriteFrame.
SpriteFrame* CreateSpriteFrame(const uint8_t* bytes, uint32_t size);
void FreeSpriteFrame(SpriteFrame* frame);

inline uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Header accessors of a frame that passed CheckSpriteFrame.
inline int SpriteFrameEncoding(const SpriteFrame* f) {
    return f->Bytes()[3];
}
inline int SpriteFrameAlphaOffset(const SpriteFrame* f) {
    return LoadU16(f->Bytes() + 4);
}
inline int SpriteFrameAlphaLayout(const SpriteFrame* f) {
    return LoadU16(f->Bytes() + 6);
}
inline const uint8_t* SpriteFrameImage(const SpriteFrame* f) {
    return f->Bytes() + kSpriteFrameHeaderSize;
}
inline size_t SpriteFrameImageSize(const SpriteFrame* f) {
    return f->size - kSpriteFrameHeaderSize;
}
inline int SpriteFrameWidth(const SpriteFrame* f) {
    return LoadU16(SpriteFrameImage(f));
}
inline int SpriteFrameHeight(const SpriteFrame* f) {
    return LoadU16(SpriteFrameImage(f) + 2);
}

// 0 when the header, the image block (and palette) lie within size and a non-zero alpha
// offset points at an alpha part with a valid total weight; -1 otherwise.
int CheckSpriteFrame(const uint8_t* bytes, size_t size);

// The frame's alpha part, or nullptr when it has none usable (offset 0 or outside the file,
// or T not a power of two in 1..1024); alphaSize gets the bytes from there to the end.
const uint8_t* SpriteFrameAlpha(const SpriteFrame* frame, size_t& alphaSize);

// Decoders of an image block of blockSize bytes into rows of dstRowLength pixels, at most
// dstRows of them. flags bit 0 mirrors; flags below 128 write an Image16 header first.
// -1 (nothing written) when the frame does not fit the destination or its palette is too
// large; a short stream leaves the rest of the picture 0.
int DecodeRle16(const uint8_t* block, size_t blockSize, int dstRowLength, int dstRows,
                uint16_t* dst, int flags);
int DecodePalettedRle16(const uint8_t* block, size_t blockSize, int dstRowLength, int dstRows,
                        uint16_t* dst, int flags);
// Encoding 1: the Image16 block copied row by row (never mirrored).
int DecodeRaw16(const uint8_t* block, size_t blockSize, int dstRowLength, int dstRows,
                uint16_t* dst, int flags);
// The flag that writes pixels only, no Image16 header.
constexpr int kDecodePixelsOnly = 128;
// The frame's image block by its encoding (1, 3 or 5; -1 for any other), as the decoders above.
int DecodeSpriteFrameImage(const SpriteFrame* frame, int dstRowLength, int dstRows, uint16_t* dst,
                           int flags);

// Row-layout alpha part with its frame origin at (x, y) of bg; the blended pixels go into the
// frame picture (pixels, width x height of it valid). Records outside the picture are skipped.
void DrawAlphaSprite(int mirror, const uint8_t* alpha, size_t alphaSize, int x, int y,
                     int bgRowLength, const uint16_t* bg, int pixRowLength, uint16_t* pixels,
                     int width, int height, uint16_t tintColour, uint16_t tintLevel, int flag);
// Column-layout alpha part, columns colStart.. and rows rowStart.. of the given counts, with
// (colStart, rowStart) at (x, y) of bg and out.
void DrawAlphaSpriteColumns(int colStart, int rowStart, int colCount, int rowCount,
                            const uint8_t* alpha, size_t alphaSize, int x, int y, int bgRowLength,
                            const uint16_t* bg, int outRowLength, uint16_t* out, int width,
                            int height, int flag);
