#include "graphics/frame_table.h"

std::array<SpriteFrame*, kFrameTableSize> FrameTable{};
std::array<uint8_t, kFrameTableSize> FrameOwned{};
std::array<int16_t, kFrameTableSize> FrameHotspotX{};
std::array<int16_t, kFrameTableSize> FrameHotspotY{};
std::array<int16_t, kFrameTableSize> FrameShiftX{};
std::array<int16_t, kFrameTableSize> FrameShiftY{};
