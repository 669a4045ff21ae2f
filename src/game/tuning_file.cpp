#include "game/tuning_file.h"

// minimal until its module lands: the built-in tuning stays.
void LoadGameCfg() {}

// minimal until its module lands
NetRatioTable NetRatios = {{0.5f, 0.7f, 1.0f}, {1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}};
