#include "game/tuning_file.h"

// minimal until its module lands: the built-in tuning stays.
void LoadGameCfg() {}
