#include "level/level_surfaces.h"

std::array<ElementSurfaceRecord, kElementSurfaceListSize> ElementSurfaceList{};

// minimal until its module lands
void BuildLevelSurfaces(bool) {}
void BuildLayerSurfaces() { BuildLevelSurfaces(true); }
