// Level resources: the frame table, level sounds and recipe blocks.
#pragma once

#include <array>
#include <cstdint>

struct SpriteFrame;

// minimal until its module lands: loaded frame images with a hotspot and an extra offset each.
constexpr int kFrameTableSize = 12000;
extern std::array<SpriteFrame*, kFrameTableSize> FrameTable;
extern std::array<int16_t, kFrameTableSize> FrameHotspotX;
extern std::array<int16_t, kFrameTableSize> FrameHotspotY;
extern std::array<int16_t, kFrameTableSize> FrameShiftX;
extern std::array<int16_t, kFrameTableSize> FrameShiftY;

int LoadPakFileCounted(int archive, const char* name, void* buffer);
