#include "game/level_start.h"

// minimal until its module lands: no assets, no snow.
int SnowCycle = 1;
std::array<int, 4> SnowWindows{};
uint8_t SnowFalling = 0;

void LoadTextPictures() {}
void ReleaseTextPictures() {}
void LoadHudSprites() {}
void LoadGameplayAssets() {}
void PlayGameplaySound(const char*) {}
