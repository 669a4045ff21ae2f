// The level's parallax layers.
#pragma once

// minimal until its module lands: the size of the scrollable level in pixels.
extern int ScrollWidth;
extern int ScrollHeight;

#include <array>

struct LevelLayer {
    float scrollX = 0.0f;  // tenths of a pixel
    float scrollY = 0.0f;
};

constexpr int LevelLayerCount = 30;
extern std::array<LevelLayer, LevelLayerCount> LevelLayers;
extern int MainLayer;
