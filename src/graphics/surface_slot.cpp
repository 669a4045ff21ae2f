#include "graphics/surface_slot.h"

// minimal until its module lands: no surface is made.
uint8_t UseVideoMemory = 1;

int SurfaceSlot::Create(int, int, int) { return -1; }
