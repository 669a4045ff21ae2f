// The play-step rules: level end, respawn pacing, the periodic checks and the layer motion.
#pragma once

#include <array>
#include <cstdint>

extern uint8_t BossDefeated;
extern uint8_t BonusLevelOver;
extern uint8_t LevelTargetReached;
extern int LevelScoreBase;
extern uint8_t StatsPending;
extern int ClassicEndSteps;
extern int ArcadeEndSteps;
extern int StatsClock;
extern int CarriedClock;
extern uint8_t LevelEndDecided;
extern uint8_t LevelTimeUp;
extern uint8_t DriftRight;
extern uint8_t RespawnDue;
extern uint64_t RespawnDeadline;
extern int16_t MinFlyers;
extern int16_t FlyersLeft;
extern int TargetsListed;
extern int CountedInPlay;
extern int TargetsLeftShown;
extern int ExtraTargets;
extern int ExtraTargetsDown;
extern uint8_t HudCountMinusOne;
extern uint8_t FewTargetsLeft;
extern int16_t ThirtyTickCount;
extern uint64_t DoublePointsEnd;
// The classic score target per level kind (GAME.CFG LEVELPOINTS).
extern int LevelPoints;

// Level kinds by level number 0..22: multiply the classic target; 3 carries the clock on.
constexpr int kLevelKindCount = 23;
extern std::array<int16_t, kLevelKindCount> LevelKindTable;

// Item 4 of the play step: the single-player level-end test.
void RunLevelEndTest();
// Item 9: cloud and sky drift and the flight of shot-down layers.
void MoveLayers();
// The sky drift of the menu scene.
void DriftSkyLayers();
// Item 14, when GameTick moved: respawn pacing and the 30-, 90-, 7- and 240-tick rules.
void RunTickRules();
// After the steps: the count of targets left for the HUD.
void CountTargetsLeft();
// The sum of the remaining counts of the current TAKE list.
int TargetsStillListed();
// Must-kill elements in play.
int ElementsInPlay();
// The level-start values of these rules.
void ResetPlayRules();
// The level-end decisions undone: few targets left, decided, time up (part of ResetPlayRules).
void ClearLevelEndFlags();
// Level start: the target not reached and the sky's drift drawn at random (one draw of the
// game generator).
void ResetTargetAndDrift();
// Level start: no extra target down, and as many wanted as the TAKE-ONLY lists' must-kill
// entries want.
void ResetExtraTargets();
// Back to the start-up state: the level-start values, no boss beaten, nothing counted, the
// built-in level points (tests).
void ResetPlayRulesState();
