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
// minimal until its module lands: set once the gameplay assets are loaded; 0..100.
extern uint8_t LevelProgressOn;
extern int LoadingPercent;
// minimal until its module lands: the detail flags of the layers' alpha parts (redrawn
// when the camera moved, or always).
extern uint8_t LayerDrawFlagOn;
extern uint8_t LayerDrawFlagAlways;
// The names AdvanceLoadingProgress was called with since the last ResetLevelCounters.
extern std::vector<std::string> LoadingProgressNames;
void AdvanceLoadingProgress(const char* fileName);
void ResetLevelCounters();
void StartLevel();
