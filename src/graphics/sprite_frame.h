// Sprite frame files (".SPR"): a 32-byte header and an image block.
#pragma once

#include <cstddef>
#include <cstdint>

// minimal until its module lands
constexpr int kSpriteFrameHeaderSize = 32;

// A loaded frame: the file image and its byte count, in one allocation.
struct SpriteFrame {
    uint32_t size;
    uint32_t reserved;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

SpriteFrame* CreateSpriteFrame(const uint8_t* bytes, uint32_t size);
void FreeSpriteFrame(SpriteFrame* frame);

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int CheckSpriteFrame(const uint8_t* bytes, size_t size);
