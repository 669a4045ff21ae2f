#include "game/level_start.h"

#include "level/level_resources.h"

// minimal until its module lands
int LoadingFileCount = 0;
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
}

// minimal until its module lands
void StartLevel() {}
