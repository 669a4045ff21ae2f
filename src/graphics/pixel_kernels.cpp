#include "graphics/pixel_kernels.h"

// minimal until its module lands
void TintRect16(uint16_t, int, int, int, int, uint16_t*) {}
