#include "game/play_rules.h"

// minimal until its module lands.
uint8_t RespawnDue = 0;
int LevelPoints = 3000;

void RunLevelEndTest() {}
void RunTickRules() {}
void CountTargetsLeft() {}
int TargetsStillListed() { return 0; }
int ElementsInPlay() { return 0; }
void MoveLayers() {}
void DriftSkyLayers() {}
