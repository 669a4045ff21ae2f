// Level loading and the level's file names.
#pragma once

constexpr int LevelFileNameSize = 64;  // 63 characters and the terminator

// minimal until its module lands: the level's music for music modes 0 and 1.
extern char LevelMusicNameA[LevelFileNameSize];
extern char LevelMusicNameB[LevelFileNameSize];

#include <cstdint>

// The settings the level readers scale and choose by.
extern int32_t* DifficultySettingPtr;
extern int32_t* NetOption2Ptr;
extern int32_t* NetOption4Ptr;
extern int32_t* NetPlayerCountPtr;
