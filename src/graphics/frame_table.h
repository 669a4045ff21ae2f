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
struct FrameStoreState {
    std::array<SpriteFrame*, kFrameTableSize> FrameTable{};
    std::array<uint8_t, kFrameTableSize> FrameOwned{};
    std::array<int16_t, kFrameTableSize> FrameHotspotX{};
    std::array<int16_t, kFrameTableSize> FrameHotspotY{};
    std::array<int16_t, kFrameTableSize> FrameShiftX{};
    std::array<int16_t, kFrameTableSize> FrameShiftY{};
};
extern FrameStoreState FrameStore;
