// The 16-bit software pixel kernels.
#pragma once

#include <cstdint>

// minimal until its module lands
void TintRect16(uint16_t colour, int level, int width, int height, int rowLength, uint16_t* pixels);
