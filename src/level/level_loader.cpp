#include "level/level_loader.h"

// minimal until its module lands
char LevelMusicNameA[LevelFileNameSize] = {};
char LevelMusicNameB[LevelFileNameSize] = {};
