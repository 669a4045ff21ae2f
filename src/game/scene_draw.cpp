#include "game/scene_draw.h"

// minimal until its module lands: nothing is drawn; the level-start fade counts down.
std::atomic<int> LevelStartFadeTicks{0};

void OnDisplayRecreated() {}
void SaveBackground() {}
void LoadBackgroundPicture() {}
void UpdateLevelStartFade() {
    if (LevelStartFadeTicks.load() > 0) LevelStartFadeTicks.fetch_sub(1);
}
void UpdateDecalFrames() {}
void UpdateSmokePuffs() {}
bool SmokePuffsActive() { return false; }

// minimal until its module lands
void InitSnow() {}
