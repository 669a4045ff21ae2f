#include "level/level_blocks.h"

std::array<LayoutDef, kLayoutCount> LayoutDefs;
int LayoutCount = 0;
uint8_t InNetBlock = 0;
int IncludeFirstObject = -1;
int IncludeLastObject = -1;
