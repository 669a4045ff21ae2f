// Effects of the play scene: smoke puffs, impact decals, snow, the boss gauges, the
// level-start cross-fade and the parallax of the score popups.
#pragma once

#include <array>
#include <cstdint>

#include "platform/module_state.h"
#include "sys/video.h"

struct SmokePuff {
    int x = 0;
    int y = 0;
    int depth = 0;
    int motionX = 0;
    int motionY = 0;
    int life = -1;  // 9 down to 0; -1 free
};
constexpr int kSmokePuffCount = 50;
constexpr int kSmokeLife = 9;

// Decals advance a frame every 6 ticks (the slot's first-frame field counts on). A hole
// shows flash frame min(frame, 8); it burns DecalHoleImage into its tile and is freed when
// its frame reaches 8 (9 for the large shotgun hole, which starts at 8). A splash shows its
// splash frame and is freed after its frame count. The pictures are Image8 blend pictures
// set by the gameplay assets; a missing one, or one larger than the decal's 2600-byte
// buffer, is not drawn.
constexpr int kDecalFlashFrames = 9;
constexpr int kSplashFrames = 10;

// Snow: three planes at depths 30, 60 and 69.
constexpr int kSnowPlaneCount = 3;
constexpr std::array<int, kSnowPlaneCount> SnowDepth = {30, 60, 69};
constexpr std::array<int, kSnowPlaneCount> kSnowFlakeCount = {300, 150, 150};
constexpr int kSnowFlakeMax = 300;
struct SnowFlake {
    int x = 100000;  // tenths; 100000 hidden
    int y = 0;
    int16_t sway = 0;
    int16_t speed = 2;
    int16_t phase = 0;
    int16_t amplitude = 50;
    int16_t drift = 0;
};
struct SnowPlane {
    int flakes = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    std::array<SnowFlake, kSnowFlakeMax> flake{};
};

struct SceneEffectsState {
    // A puff is freed only by UpdateSmokePuffs and the resets (the spawner counts on it);
    // anyone may take one.
    std::array<SmokePuff, kSmokePuffCount> SmokePuffs{};
    // Set by the BURNSMOKE element: the sprite and the first frame of every smoke puff. A puff
    // shows the frames numbered on from it by age (life 9 the first); puffs deeper than 60
    // take the next ten where they exist.
    uint8_t SmokeSpriteSet = 0;
    int SmokeSpriteSlot = -1;
    int SmokeFrame = -1;

    // The decals' pictures (see kDecalFlashFrames).
    std::array<const uint8_t*, kDecalFlashFrames> DecalFlashFrames{};
    std::array<const uint8_t*, kSplashFrames> SplashFrames{};
    const uint8_t* DecalHoleImage = nullptr;

    std::array<SnowPlane, kSnowPlaneCount> SnowPlanes{};
    std::array<int, 360> SineTable{};
    int SnowFrame = 0;
    // Set by the SNOW element.
    int SnowSpriteSlot = -1;
    int SnowSpriteFrame = -1;

    // The boss bars of EnergyBarPercent (the recipe objects set them), shown this frame and
    // cleared. Bar 3 only while the third boss plays; bar 5 only while this element's
    // sequence is 5..7.
    uint8_t ThirdBossInPlay = 0;
    int BossTrackedElement = -1;

    // Steps of the level-start fade still to run (read by the timer thread).
    SharedValue<int> LevelStartFadeTicks{0};

    int PanelParallaxX = 0;
    int CameraDeltaX = 0;
};
extern SceneEffectsState SceneEffects;
// Back to the start-up state (tests).
void ResetSceneEffectsState();

// The first free slot: (x, y), each jittered by rand() % 40 - 20 unless exact; life 9.
// 1, or 0 when every slot is taken.
int SpawnSmokePuff(int x, int y, int depth, bool exact, int motionX, int motionY);
void UpdateSmokePuffs();
void DrawSmokePuffs(int farDepth, int nearDepth);
void ResetSmokePuffs();
// Level start: the smoke sprite is set again by the level's holder.
void ResetSmokeSpriteSet();
// Smoke is on: its sprite has been set.
bool SmokePuffsActive();

void UpdateDecalFrames();
// Leaves out a decal whose every pixel lies in cells that cover marks as overwritten later in
// the frame (see sys/video.h).
void DrawDecals(int layer, sys::VideoCover cover = {});

void InitSnow();
void DrawSnowPlane(int plane);

// Whether the smoke or the snow drawn this frame may blend a sprite's alpha part against the
// view into the sprite's surface (see Sprite::BlendsViewIntoSurface).
bool EffectsBlendViewIntoSurface();

void DrawBossCounters();

void UpdateLevelStartFade();

void UpdatePanelParallax();
