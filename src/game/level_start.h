// Level start and the gameplay assets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The snow window: a cycle in ticks and two windows in it.
extern int SnowCycle;
extern std::array<int, 4> SnowWindows;
extern uint8_t SnowFalling;

void LoadTextPictures();
void ReleaseTextPictures();
void LoadHudSprites();
void LoadGameplayAssets();
void PlayGameplaySound(const char* name);

// minimal until its module lands
extern int LoadingFileCount;
// The names AdvanceLoadingProgress was called with since the last ResetLevelCounters.
extern std::vector<std::string> LoadingProgressNames;
void AdvanceLoadingProgress(const char* fileName);
void ResetLevelCounters();
void StartLevel();
// minimal until its module lands
void ClearImpactDecals();
