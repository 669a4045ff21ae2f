// Level resources: the frame table, level sounds and recipe blocks, and the utilities of
// level building.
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
int LoadSoundFrom(int archive, const char* name);

// A message box with an OK button and no owner window; returns when it is closed.
void ShowMessageBox(const char* text, const char* caption);
// Between the two bounds: a + GameRand() mod (b - a + 1) in a single-player game, the
// smaller bound in a network game (every peer builds the same level).
int RandomRange(int a, int b);
