// The level loading driver: one level archive into the level tables.
#pragma once

#include <array>
#include <cstdint>

#include "sound/level_music.h"

// The settings the level readers scale and choose by, bound at start-up.
extern int32_t* DifficultySettingPtr;
extern int32_t* NetOption2Ptr;
extern int32_t* NetOption4Ptr;
extern int32_t* NetPlayerCountPtr;

// The level's archive and script; its music files are named in sound/level_music.h, where the
// music manager reads them.
extern char LevelPakName[kLevelFileNameSize];
extern char LevelCfgName[kLevelFileNameSize];

extern int LevelPak;  // open only while a level loads
extern int LevelCfg;

// The repeat factors' tables (GAME.CFG NETCHRATIO, NETAMMORATIO, NETPLRATIO), chosen by the
// network options for the amount of chickens and ammunition and by the number of clients.
struct NetRatioTable {
    std::array<float, 3> chickens;
    std::array<float, 3> ammunition;
    std::array<float, 3> players;
};
extern NetRatioTable NetRatios;

extern float ObjectRepeatFactor;
extern float NetRepeatFactor;
extern float ObjectRepeatAccum;
extern float NetRepeatAccum;
extern int RepeatIndex;

// One-shot requests to the render callback.
extern uint8_t SpawnElementsPending;
extern uint8_t BuildLayersPending;
extern uint8_t LevelSurfacesReady;
extern uint8_t LevelLoaded;

extern int NextSurfaceSlot;
extern int ElementSurfaceCount;
extern int LevelSurfaceCount;

void MakeLevelFileNames(const char* base);
void ResetLevelData();
void ReleaseLevelSurfaces();
// The repeat factors from the tuning tables and the network settings.
void SetRepeatFactors();
// The level's own counters a load starts from: the loading progress, the respawn queue, the
// level parameters' counters and the high-water marks.
void ResetLevelLoadCounters();

// The shares of a load that belong above the level, each called at its place where set: the
// game's per-level counters (before the level's own), its clocks (once the layers are read),
// and the wait while a request to the render callback is pending. Left unset (tools and tests
// that read only the tables), the requests are served at once.
struct LevelLoadCalls {
    void (*resetCounters)() = nullptr;
    void (*resetClocks)() = nullptr;
    void (*pump)() = nullptr;
};
// One level archive into the level tables, the elements and the layer surfaces.
void ReadLevelTables(const char* base, const LevelLoadCalls& calls = {});
// The render callback's share of a load: spawns the elements, builds the layer surfaces;
// true when it built the surfaces.
bool ServeLevelTableRequests();
