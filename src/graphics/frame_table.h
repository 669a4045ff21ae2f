// The frame table: loaded frame images (sprite frames or frame streams, each with its byte
// count) with a hotspot and an extra offset each. The level resources fill it
// (level/level_resources.h); a sprite placed from a slot reads the slot's hotspot and offset.
#pragma once

#include <array>
#include <cstdint>

struct SpriteFrame;

// The last slot is never handed out.
constexpr int kFrameTableSize = 12000;
constexpr int kLastFrameSlot = kFrameTableSize - 1;
extern std::array<SpriteFrame*, kFrameTableSize> FrameTable;
extern std::array<uint8_t, kFrameTableSize> FrameOwned;
extern std::array<int16_t, kFrameTableSize> FrameHotspotX;
extern std::array<int16_t, kFrameTableSize> FrameHotspotY;
extern std::array<int16_t, kFrameTableSize> FrameShiftX;
extern std::array<int16_t, kFrameTableSize> FrameShiftY;
