// Level start: the per-level resets, the level's random sounds and draws, the wait for
// the loading screen and the network start handshake; the level clock, the detail level.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "frontend/loading_screen.h"
#include "frontend/screen_banner.h"
#include "game/gameplay_assets.h"
#include "game/render_frame.h"
#include "level/level_layers.h"

// The level's random sounds: first..last ids, -1 when none was loaded.
extern int ShotSoundFirst, ShotSoundLast;
extern int FallSoundFirst, FallSoundLast;
extern int BossShotSoundFirst, BossShotSoundLast;
extern int StaySoundFirst, StaySoundLast;
// None of them loaded (tests).
void ResetLevelRandomSounds();

// The snow: a cycle in ticks and two windows in it (start1, end1, start2, end2).
extern int SnowCycle;
extern std::array<int, 4> SnowWindows;
extern uint8_t SnowFalling;
extern int SnowFallStep;

extern int PreviousLevel;
extern int StarFieldTurn;
extern uint8_t InterfaceSpriteSet;
extern int CampaignRound;

// The start handshake.
extern uint8_t StartWaitFlag;  // set until a network start succeeds
constexpr int kWaitBannerAfterFrames = 120;
constexpr int kStartWaitLimitFrames = 7200;

// Detail flags.
extern uint8_t CloudsShown;
extern uint8_t LayerDrawFlagOn;
extern uint8_t LayerDrawFlagAlways;
extern uint8_t StaticAlphaParts;

// Which layers are drawn: a CLOUD layer only with clouds shown (set at level start).
extern std::array<uint8_t, kLevelLayerCount> LayerVisible;

// One round of the frame pump while level start waits (the loading message pump in the
// game; tests put their own).
using LevelStartPump = void (*)();
extern LevelStartPump LevelStartPumpHook;
void DefaultLevelStartPump();
// The loading screen has finished (set by the loading screen).
extern uint8_t LoadingScreenDone;

// The boss gauges of level 10: sprites drawing the pictures of BossGaugeBars, each a static
// frame of its own that the bar fills in place.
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

// Seconds of classic play, counted by the timer thread.
extern std::atomic<int32_t> ClassicSecondsPlayed;
