#include "game/scene_draw.h"

#include "level/level_loader.h"
#include "level/level_surfaces.h"

// minimal until its module lands: nothing is drawn; the level-start fade counts down.
std::atomic<int> LevelStartFadeTicks{0};

// minimal until its module lands: the level's surfaces come back; the background does not.
void OnDisplayRecreated() {
    if (LevelSurfacesReady) BuildLevelSurfaces(false);
}
void SaveBackground() {}
void LoadBackgroundPicture() {}
void UpdateLevelStartFade() {
    if (LevelStartFadeTicks.load() > 0) LevelStartFadeTicks.fetch_sub(1);
}
void UpdateDecalFrames() {}
void UpdateSmokePuffs() {}
bool SmokePuffsActive() { return false; }
