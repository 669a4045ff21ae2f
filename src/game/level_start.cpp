#include "game/level_start.h"

#include "level/level_params.h"
#include "level/level_resources.h"

// minimal until its module lands: no assets, no snow.
int SnowCycle = 1;
std::array<int, 4> SnowWindows{};
uint8_t SnowFalling = 0;

void LoadTextPictures() {}
void ReleaseTextPictures() {}
void LoadHudSprites() {}
void LoadGameplayAssets() {}
void PlayGameplaySound(const char*) {}

// minimal until its module lands
int LoadingFileCount = 0;
// minimal until its module lands
uint8_t LevelProgressOn = 0;
int LoadingPercent = 0;
uint8_t LayerDrawFlagOn = 1;
uint8_t LayerDrawFlagAlways = 0;
std::vector<std::string> LoadingProgressNames;

// minimal until its module lands
void AdvanceLoadingProgress(const char* fileName) {
    LoadingProgressNames.emplace_back(fileName);
    ++LoadingFileCount;
}

// minimal until its module lands
void ResetLevelCounters() {
    LoadingFileCount = 0;
    LoadingProgressNames.clear();
    FrameSlotHighWater = 0;
    ClearLevelParamCounters();
}

// minimal until its module lands
void StartLevel() {}
