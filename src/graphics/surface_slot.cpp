#include "graphics/surface_slot.h"

// minimal until its module lands
std::array<SurfaceSlot, SurfaceSlotCount> SurfaceTable;
SurfaceSlot::~SurfaceSlot() = default;
void SurfaceSlot::Release() { created = false; }
