#include "level/level_resources.h"

// minimal until its module lands
std::array<SpriteFrame*, kFrameTableSize> FrameTable{};
std::array<int16_t, kFrameTableSize> FrameHotspotX{};
std::array<int16_t, kFrameTableSize> FrameHotspotY{};
std::array<int16_t, kFrameTableSize> FrameShiftX{};
std::array<int16_t, kFrameTableSize> FrameShiftY{};

int LoadPakFileCounted(int, const char*, void*) { return -3; }
