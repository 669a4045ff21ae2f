// Play-scene drawing, effects, the background surface and screenshots.
#pragma once

#include <atomic>
#include <cstdint>

#include "graphics/surface_slot.h"

// Steps of the level-start fade still to run (read by the timer thread).
extern std::atomic<int> LevelStartFadeTicks;

void OnDisplayRecreated();
void SaveBackground();
void LoadBackgroundPicture();
void UpdateLevelStartFade();
void UpdateDecalFrames();
void UpdateSmokePuffs();
bool SmokePuffsActive();

// minimal until its module lands: prepares the snow planes of a level.
void InitSnow();
