#include "game/hit_tests.h"

// minimal until its module lands.
std::array<int16_t, DrawListCapacity> DrawList{};
int16_t DrawListCount = 0;
std::array<ImpactDecal, ImpactDecalCount> ImpactDecals{};
uint8_t SplashPending = 0;
uint64_t SplashSoundTick = 0;
uint8_t SplashDecalNext = 0;
std::array<int, 3> RicochetSounds{-1, -1, -1};
int SplashSound = -1;

int HitTestElements(int, int, int, int, int*, int*, float*, int*) { return -1; }
bool HitTestLayers(int, int, int) { return false; }
int HitTestLayerTile(int, int, int, int) { return 0; }
int FindFreeDecalSlot() {
    for (int i = 0; i < ImpactDecalCount; ++i) {
        if (!ImpactDecals[static_cast<size_t>(i)].inUse) return i;
    }
    return -1;
}
void StartSplash() {}
void UpdateSplash() {}
bool AdvanceStreamFrame(int, int, int) { return false; }
