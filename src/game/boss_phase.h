// Boss phases, level scripts and the boss key.
#pragma once

#include <array>
#include <cstdint>

// The boss fight of level 10: 4 while the boss stage runs.
extern int BossPhase10;
// Calls counted while the boss arrives (phase 3).
extern int BossPhaseTicks;

// minimal until its module lands: the named elements level start looks up for level 10.
extern std::array<int, 5> GaugeElements;        // "PALW1E" .. "PALW5E"
extern std::array<int, 5> GaugeProgressElements;  // "PALW1PR" .. "PALW5PR"
extern int JajoElement;
extern int MamaElement;
extern int ShakerElement;
// Hidden-target counters of levels 5 to 7 and their flags.
extern std::array<int, 30> HiddenTargetCounters;
extern std::array<uint8_t, 4> HiddenTargetFlags;

void UpdateBossPhases();
void EnterBossKey();
void LeaveBossKey();
// The level-10 and level-21 scripts, on logic steps where the clock moved.
void RunLevelScripts();
// The bonus level: a chicken out of play goes back into its chimney now and then.
void ReenterChNrElement();

// minimal until its module lands
extern int HighScoreEntryThreshold;  // lowest score of the mode's table, taken by BeginPlay
extern int HighScoreTopThreshold;    // top score of that table
void ClearFieldForBoss();
void EvalHitBonusesLevels5To7();
// A single-player hit on a recipe object, counted for the level's named targets.
extern int NamedTargetHitCount;
void CountNamedTargetHit(int element);
void PlayHighScoreEntryJingle();
void PlayHighScoreTopJingle();
