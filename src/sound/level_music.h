// The level's two music files, as the level loader names them (MakeLevelFileNames) and
// PlaySelectedMusic plays them. Kept here, below the loader that writes them.
#pragma once

constexpr int kLevelFileNameSize = 64;  // at most 63 characters
struct LevelMusicState {
    char LevelMusicNameA[kLevelFileNameSize] = {};
    char LevelMusicNameB[kLevelFileNameSize] = {};
};
extern LevelMusicState LevelMusic;
// Both names empty again (tests).
void ResetLevelMusicState();
