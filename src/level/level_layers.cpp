#include "level/level_layers.h"

// minimal until its module lands: no layers are read.
std::array<LevelLayer, LevelLayerCount> LevelLayers{};
int MainLayer = 0;
