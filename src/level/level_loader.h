// The level loading driver: one level archive into the level tables.
#pragma once

#include <array>
#include <cstdint>

#include "sound/level_music.h"

// The repeat factors' tables (GAME.CFG NETCHRATIO, NETAMMORATIO, NETPLRATIO), chosen by the
// network options for the amount of chickens and ammunition and by the number of clients.
struct NetRatioTable {
    std::array<float, 3> chickens;
    std::array<float, 3> ammunition;
    std::array<float, 3> players;
};

struct LevelLoaderState {
    // The settings the level readers scale and choose by, bound at start-up.
    int32_t* DifficultySettingPtr = nullptr;
    int32_t* NetOption2Ptr = nullptr;
    int32_t* NetOption4Ptr = nullptr;
    int32_t* NetPlayerCountPtr = nullptr;

    // The level's archive and script; its music files are named in sound/level_music.h, where
    // the music manager reads them.
    char LevelPakName[kLevelFileNameSize] = {};
    char LevelCfgName[kLevelFileNameSize] = {};

    int LevelPak = -1;  // open only while a level loads
    int LevelCfg = -1;

    NetRatioTable NetRatios = {{0.5f, 0.7f, 1.0f}, {1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}};

    float ObjectRepeatFactor = 1.0f;
    float NetRepeatFactor = 1.0f;
    float ObjectRepeatAccum = 0.0f;
    float NetRepeatAccum = 0.0f;
    int RepeatIndex = 0;

    // One-shot requests to the render callback.
    uint8_t SpawnElementsPending = 0;
    uint8_t BuildLayersPending = 0;
    uint8_t LevelSurfacesReady = 0;
    uint8_t LevelLoaded = 0;

    int NextSurfaceSlot = 0;
    int ElementSurfaceCount = 0;
    int LevelSurfaceCount = 0;
};
extern LevelLoaderState LevelLoader;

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

// Every field back to its start-up value (tests).
void ResetLevelLoaderState();
