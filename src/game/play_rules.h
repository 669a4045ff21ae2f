// The play-step rules: level end, respawn pacing, the periodic checks and the layer motion.
#pragma once

#include <array>
#include <cstdint>

// Level kinds by level number 0..22: multiply the classic target; 3 carries the clock on.
constexpr int kLevelKindCount = 23;

struct PlayRulesState {
    uint8_t BossDefeated = 0;
    uint8_t BonusLevelOver = 0;
    uint8_t LevelTargetReached = 0;
    int LevelScoreBase = 0;
    uint8_t StatsPending = 0;
    int ClassicEndSteps = 0;
    int ArcadeEndSteps = 0;
    int StatsClock = 0;
    int CarriedClock = 0;
    uint8_t LevelEndDecided = 0;
    uint8_t LevelTimeUp = 0;
    uint8_t DriftRight = 0;
    uint8_t RespawnDue = 0;
    uint64_t RespawnDeadline = 0;
    int16_t MinFlyers = 0;
    int16_t FlyersLeft = 0;
    int TargetsListed = 0;
    int CountedInPlay = 0;
    int TargetsLeftShown = 110;
    int ExtraTargets = 0;
    int ExtraTargetsDown = 0;
    uint8_t HudCountMinusOne = 0;
    uint8_t FewTargetsLeft = 0;
    int16_t ThirtyTickCount = 0;
    uint64_t DoublePointsEnd = 0;
    // The classic score target per level kind (GAME.CFG LEVELPOINTS).
    int LevelPoints = 3000;
    std::array<int16_t, kLevelKindCount> LevelKindTable = {1, 1, 2, 3, 4, 1, 3, 2, 4, 5, 6, 5,
                                                           0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1};
};
extern PlayRulesState PlayRules;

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
