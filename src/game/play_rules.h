// The play-step rules: level end, respawn pacing, the periodic checks and the layer motion.
#pragma once

#include <cstdint>

extern uint8_t RespawnDue;
// The classic score target per level kind (GAME.CFG LEVELPOINTS).
extern int LevelPoints;

void RunLevelEndTest();
void RunTickRules();
void CountTargetsLeft();
int TargetsStillListed();
int ElementsInPlay();
void MoveLayers();
void DriftSkyLayers();
