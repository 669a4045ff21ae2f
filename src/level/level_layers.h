// The level's parallax layers.
#pragma once

#include <array>

struct LevelLayer {
    float scrollX = 0.0f;  // tenths of a pixel
    float scrollY = 0.0f;
};

constexpr int LevelLayerCount = 30;
extern std::array<LevelLayer, LevelLayerCount> LevelLayers;
extern int MainLayer;
