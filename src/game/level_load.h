// The level loading driver: one level archive into the level tables, between the game's own
// resets, and the level started.
#pragma once

void LoadLevel(const char* base);
// Everything of LoadLevel before the level starts: the tables, the elements and the
// layer surfaces (level/'s ReadLevelTables with the game's counters, clocks and pump).
void LoadLevelTables(const char* base);

// The render callback's share of a load: spawns the elements, builds the layer surfaces.
void ServeLevelLoadRequests();
// What LoadLevel calls while it waits for a pending request; the default pumps messages
// and frames. Tools and tests install DirectLevelPump, which serves the requests at once.
using LevelPumpFn = void (*)();
// A replaceable call, not state: its own global.
extern LevelPumpFn LevelLoadPump;
void DefaultLevelPump();
void DirectLevelPump();
