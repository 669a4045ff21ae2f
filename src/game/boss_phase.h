// The boss fight of level 10, its named elements, the high-score jingles and the boss key.
// Main thread.
#pragma once

#include <array>
#include <cstdint>

// The boss fight of level 10: 0 none; 2 the field is cleared and the camera travels to the
// boss; 3 the camera has arrived, a pause; 4 the boss stage runs.
enum : int { BossPhaseNone = 0, BossPhaseEntry = 2, BossPhaseArrived = 3, BossPhaseStage = 4 };
// Phase 3 lasts this many counted calls.
constexpr int kBossArrivalCalls = 60;
constexpr int kBossPoleCount = 5;

struct BossPhaseState {
    int BossPhase10 = BossPhaseNone;
    // Calls counted while the boss arrives (phase 3).
    int BossPhaseTicks = 0;
    // The named elements of level 10, -1 when missing (and on every other level): "PALW1E" ..
    // "PALW5E", "PALW1PR" .. "PALW5PR".
    std::array<int, kBossPoleCount> GaugeElements = {-1, -1, -1, -1, -1};
    std::array<int, kBossPoleCount> GaugeProgressElements = {-1, -1, -1, -1, -1};
    int JajoElement = -1;
    int MamaElement = -1;
    int ShakerElement = -1;
    // The state before the boss key.
    int SavedAppState = 0;
    uint8_t SavedWorldFrozen = 0;
    // The lowest and the top score of the mode's table, taken by BeginPlay.
    int HighScoreEntryThreshold = 0x7FFFFFFF;
    int HighScoreTopThreshold = 0x7FFFFFFF;
    // A single-player hit on a recipe object, counted for the level's named targets.
    int NamedTargetHitCount = 0;
};
extern BossPhaseState BossPhase;

// Once per logic call: the entry scroll, the arrival pause and the start of the boss stage.
void UpdateBossPhases();
// The level-end test's start of the boss phase: the field cleared, the world frozen.
void StartBossPhase();
// Moves the playfield's elements out of view.
void ClearFieldForBoss();
// Starts the boss stage.
void EndBossPhase();
// While the camera travels to the boss and it arrives, the world stays frozen.
bool BossEntryHoldsWorld();
// Level start: every named element of level 10 looked up again (-1 on other levels).
void FindBossLevelElements();
// None of them known: every one -1.
void ClearBossLevelElements();
// Level start: no boss phase running.
void ResetBossPhase();
// Back to the start-up state: no phase, no named element known, nothing saved or counted
// (tests).
void ResetBossPhaseState();

void EnterBossKey();
void LeaveBossKey();

void CountNamedTargetHit(int element);
void PlayHighScoreEntryJingle();
void PlayHighScoreTopJingle();
