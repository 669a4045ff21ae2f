#include "level/level_loader.h"

// minimal until its module lands.
int32_t* DifficultySettingPtr = nullptr;
int32_t* NetOption2Ptr = nullptr;
int32_t* NetOption4Ptr = nullptr;
int32_t* NetPlayerCountPtr = nullptr;
