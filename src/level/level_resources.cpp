#include "level/level_resources.h"

// minimal until its module lands.
int LoadPakFileCounted(int, const char*, void*) { return -3; }
