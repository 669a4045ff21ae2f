// Level start: the per-level resets, the level's random sounds and draws, the wait for
// the loading screen and the network start handshake; the level clock, the detail level.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/loading_screen.h"
#include "frontend/screen_banner.h"
#include "game/gameplay_assets.h"
#include "game/render_frame.h"
#include "level/level_layers.h"
#include "platform/module_state.h"

constexpr int kWaitBannerAfterFrames = 120;
constexpr int kStartWaitLimitFrames = 7200;

struct LevelStartState {
    // The level's random sounds: first..last ids, -1 when none was loaded.
    int ShotSoundFirst = -1, ShotSoundLast = -1;
    int FallSoundFirst = -1, FallSoundLast = -1;
    int BossShotSoundFirst = -1, BossShotSoundLast = -1;
    int StaySoundFirst = -1, StaySoundLast = -1;

    // The snow: a cycle in ticks and two windows in it (start1, end1, start2, end2).
    int SnowCycle = 1000;
    std::array<int, 4> SnowWindows{};
    uint8_t SnowFalling = 0;
    int SnowFallStep = 10;

    int PreviousLevel = -1;
    int StarFieldTurn = 0;
    uint8_t InterfaceSpriteSet = 0;
    int CampaignRound = 0;

    // The start handshake: set until a network start succeeds.
    uint8_t StartWaitFlag = 0;

    // Detail flags.
    uint8_t CloudsShown = 1;
    uint8_t LayerDrawFlagOn = 1;
    uint8_t LayerDrawFlagAlways = 1;
    uint8_t StaticAlphaParts = 1;

    // Which layers are drawn: a CLOUD layer only with clouds shown (set at level start).
    std::array<uint8_t, kLevelLayerCount> LayerVisible = [] {
        std::array<uint8_t, kLevelLayerCount> all{};
        all.fill(1);
        return all;
    }();

    // The loading screen has finished (set by the loading screen).
    uint8_t LoadingScreenDone = 1;

    // Seconds of classic play, counted by the timer thread.
    SharedValue<int32_t> ClassicSecondsPlayed{0};
};
extern LevelStartState LevelStart;
// Back to the start-up state (tests).
void ResetLevelStartState();

// One round of the frame pump while level start waits (the loading message pump in the
// game; tests put their own).
using LevelStartPump = void (*)();
extern LevelStartPump LevelStartPumpHook;
void DefaultLevelStartPump();
// The boss gauges of level 10: sprites drawing the pictures of BossGaugeBars, each a static
// frame of its own that the bar fills in place. They own their sprites: outside the struct,
// whose reset by copy would drop them.
extern std::array<class Sprite*, kBossGaugeCount> GaugeSprites;

// The game's per-level counters a load starts from (the level's own: ResetLevelLoadCounters).
void ResetLevelCounters();
void StartLevel();
// The network start handshake; false when it ended in the game-over screen.
bool RunStartHandshake();
// AllPlayersReady := every active client slot is ready.
void RecomputeAllReady();
// When the waiting banner is shown: frames until NetFrameCounter reaches 200, the banner
// hidden, 60 frames more.
void ClearWaitBanner();
void StartLevelClock();
void ApplyDetailLevel(int level);
void OnWeaponChanged(int weapon);
void ClearImpactDecals();
