#include "level/level_layers.h"

// minimal until its module lands
int ScrollWidth = 0;
int ScrollHeight = 0;
std::array<LevelLayer, LevelLayerCount> LevelLayers{};
int MainLayer = 0;
