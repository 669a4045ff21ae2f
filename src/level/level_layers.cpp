#include "level/level_layers.h"

std::array<LevelLayer, LevelLayerCount> LevelLayers{};
int LayerCount = 0;
int MainLayer = 0;
char LayerFileNames[LevelLayerCount][LayerFileNameSize] = {};
std::array<uint8_t*, LevelLayerCount> LayerImages{};
std::array<uint32_t, LevelLayerCount> LayerImageSizes{};
std::array<uint8_t, LevelLayerCount> LayerImageOwned{};
std::array<uint32_t, LevelLayerCount> LayerAlphaOffset{};
std::array<uint32_t, LevelLayerCount> WaterMaskSizes{};
std::array<uint32_t, LevelLayerCount> MetalMaskSizes{};
int ScrollWidth = 0;
int ScrollHeight = 0;

// minimal until its module lands
void ParseLayersSection(int) { LayerCount = 0; }
// minimal until its module lands
void LoadLayerImages() {}
// minimal until its module lands
void PlaceBottomLayers() {}
// minimal until its module lands
void FreeLayerImages() {}
// minimal until its module lands
int LayerMinX(int, int) { return 0; }
// minimal until its module lands
int LayerMaxX(int, int) { return 0; }
// minimal until its module lands
int LayerMinY(int, int) { return 0; }
// minimal until its module lands
int LayerMaxY(int, int) { return 0; }
