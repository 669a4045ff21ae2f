#include "game/play_rules.h"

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
int LevelPoints = 3000;

std::array<int16_t, LevelKindCount> LevelKindTable = {1, 1, 2, 3, 4, 1, 3, 2, 4, 5, 6, 5,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1};

// minimal until the rules land.
void RunLevelEndTest() {}
void RunTickRules() {}
void CountTargetsLeft() {}
int TargetsStillListed() { return 0; }
int ElementsInPlay() { return 0; }
void MoveLayers() {}
void DriftSkyLayers() {}
void ResetPlayRules() {}
