// The level's two music files, as the level loader names them (MakeLevelFileNames) and
// PlaySelectedMusic plays them. Kept here, below the loader that writes them.
#pragma once

constexpr int LevelFileNameSize = 64;  // at most 63 characters
extern char LevelMusicNameA[LevelFileNameSize];
extern char LevelMusicNameB[LevelFileNameSize];
