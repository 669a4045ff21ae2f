// The level's parallax layers and their images.
#pragma once

#include <array>

// minimal until its module lands: the size of the scrollable level in pixels.
extern int ScrollWidth;
extern int ScrollHeight;

struct LevelLayer {
    float scrollX = 0.0f;  // tenths of a pixel
    float scrollY = 0.0f;
};

constexpr int LevelLayerCount = 30;
extern std::array<LevelLayer, LevelLayerCount> LevelLayers;
extern int LayerCount;
// minimal until its module lands: the layer image names of [LAYERS], upper-cased.
constexpr int LayerFileNameSize = 32;
extern char LayerFileNames[LevelLayerCount][LayerFileNameSize];
extern int MainLayer;

void ParseLayersSection(int script);
// Loads every layer's image file from the level archive.
void LoadLayerImages();
// Places the layers declared BOTTOM on the layer's bottom edge.
void PlaceBottomLayers();
// Frees the layer images and masks, clears the names.
void FreeLayerImages();
