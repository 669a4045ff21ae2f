// Frame streams (an animation in one file: a header, then chunks, each frame drawn over the
// one before with its own colour table) and hit masks (one bit per 4 x 4-pixel cell).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kAnimHeaderSize = 20;
constexpr int kAnimChunkHeadSize = 6;
constexpr int kAnimColourCount = 256;
// The largest unpacked frame a stream may ask for: a frame of the 1024 x 1024 work surface
// in skip/run pairs, with room to spare. A header above it is refused.
constexpr uint32_t kMaxAnimFrameBytes = 4u * 1024 * 1024;

struct AnimStreamHeader {
    uint8_t magic = 0;  // 'F'
    uint16_t frameCount = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t maxFrameBytes = 0;  // the largest type-1-equivalent chunk length of the stream
};

AnimStreamHeader ReadAnimStreamHeader(const uint8_t* data);

struct AnimStream {
    AnimStreamHeader header;
    uint16_t currentFrame = 0;
    uint32_t readOffset = 0;
    uint32_t size = 0;  // the file's byte count
    std::array<uint16_t, kAnimColourCount> colours{};
};

// Resets the stream, copies the header and clears the target (an Image16 in software drawing
// mode, else rowLength x height pixels). Answers the scratch size a decode needs (0 for a
// stream that cannot be decoded).
uint32_t InitAnimSurface(AnimStream* stream, int rowLength, const uint8_t* data, uint32_t size,
                         uint16_t* pixels);
// Draws the next frame at (x, y): 1 after the last frame (the next call starts over), 0
// otherwise, -1 for a stream that is not one or a target row narrower than the stream.
int DecodeAnimFrameToSurface(AnimStream* stream, const uint8_t* data, int x, int y, int rowLength,
                             uint16_t* pixels, uint8_t* scratch);
// Skip/run pairs from start (a pixel index of the width-wide area of areaPixels pixels),
// drawn through colours at (x, y) of pixels, rows wrapping at width.
void UnpackRleSpriteWrapped(const uint8_t* runs, size_t runBytes, uint32_t start, int width,
                            size_t areaPixels, const uint16_t* colours, int x, int y, int rowLength,
                            uint16_t* pixels);

constexpr int kHitMaskHeaderSize = 4;
constexpr int kHitMaskCellShift = 2;  // 4 x 4-pixel cells

// A hit mask file that passed CheckHitMask.
struct HitMask {
    uint16_t width = 0;  // in cells
    uint16_t height = 0;
    const uint8_t* bits = nullptr;
};

// 0 when the file holds all its bits, else -1.
int CheckHitMask(const uint8_t* bytes, size_t size);
HitMask MakeHitMask(const uint8_t* bytes);
bool TestHitMask(const HitMask* mask, int x, int y);
