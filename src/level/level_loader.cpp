#include "level/level_loader.h"

// minimal until its module lands
char LevelMusicNameA[LevelFileNameSize] = {};
char LevelMusicNameB[LevelFileNameSize] = {};
int32_t* DifficultySettingPtr = nullptr;
int32_t* NetOption2Ptr = nullptr;
int32_t* NetOption4Ptr = nullptr;
int32_t* NetPlayerCountPtr = nullptr;
