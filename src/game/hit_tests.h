// Hit tests: what a shot point touches (an element, a layer's water or metal, a layer tile),
// the impact decals and the water splash such hits leave, and the frame-stream step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Sprite;

constexpr int kDrawListCapacity = 1000;

constexpr int kImpactDecalCount = 20;
constexpr int kDecalPixelSaveBytes = 3000;
constexpr int kDecalFrameCount = 8;
constexpr int kDecalKindHole = 0;
constexpr int kDecalKindSplash = 1;
constexpr uint16_t kSplashDecalColour = 0x9CD3;

// One bullet hole or splash on a layer tile. x and y are the position within the 256 x 256
// tile, already moved to the decal's top left.
struct ImpactDecal {
    int x = 0;
    int firstFrame = 0;
    int layer = 0;
    int scrollX = 0;  // the layer's scroll position at the hit, tenths, truncated
    int scrollY = 0;
    int shotX = 0;  // the shot point on screen
    int shotY = 0;
    int frameCount = kDecalFrameCount;
    int id = 0;  // slot + 2
    int kind = kDecalKindHole;
    int y = 0;
    int tilePitch = 0;  // in pixels
    int tileHeight = 0;
    uint16_t* tilePixels = nullptr;
    int surfaceSlot = -1;
    std::array<uint8_t, kDecalPixelSaveBytes> savedPixels{};
    uint8_t inUse = 0;
    uint8_t large = 0;  // the shotgun's variant
    uint8_t spare = 0;
    uint16_t colour = 0;       // RGB565
    Sprite* sprite = nullptr;  // created with the gameplay assets, drawn by the scene
};

struct HitTestsState {
    // The elements in the order the last frame drew them; the hit test walks it from the end.
    std::array<int16_t, kDrawListCapacity> DrawList{};
    int16_t DrawListCount = 0;
    std::array<ImpactDecal, kImpactDecalCount> ImpactDecals{};
    // A water hit waits 15 ticks for its sound.
    uint8_t SplashPending = 0;
    uint64_t SplashSoundTick = 0;
    // The next tile decal is a splash.
    uint8_t SplashDecalNext = 0;
    // Sample slots, filled with the gameplay assets (-1 until then).
    std::array<int, 3> RicochetSounds{-1, -1, -1};
    int SplashSound = -1;
};
extern HitTestsState HitTests;

// The element under the point between the depths near..far (both inclusive), front first;
// -1 for none. hitX/hitY/falloff/side describe the hit.
int HitTestElements(int x, int y, int nearDepth, int farDepth, int* hitX, int* hitY, float* falloff,
                    int* side);
bool HitTestLayers(int x, int y, int layer);
int HitTestLayerTile(int x, int y, int layer, int forceDecal);
int FindFreeDecalSlot();
void StartSplash();
void UpdateSplash();
bool AdvanceStreamFrame(int element, int actor, int sprite);
// Nothing drawn, every decal free, no splash pending (tests).
void ResetHitTestsState();
