#include "level/level_layers.h"

// minimal until its module lands
int ScrollWidth = 0;
int ScrollHeight = 0;
std::array<LevelLayer, LevelLayerCount> LevelLayers{};
int LayerCount = 0;
// minimal until its module lands
char LayerFileNames[LevelLayerCount][LayerFileNameSize] = {};
int MainLayer = 0;

// minimal until its module lands
void ParseLayersSection(int) { LayerCount = 0; }
// minimal until its module lands
void LoadLayerImages() {}
// minimal until its module lands
void PlaceBottomLayers() {}
// minimal until its module lands
void FreeLayerImages() {}
