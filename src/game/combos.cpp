#include "game/combos.h"

// minimal until its module lands.
int MascotLookTimer = 0;
int MascotMood = -1;
uint8_t AlarmPlaying = 0;
int MascotSinkCounter = 0;
int FrankPower = 100;
uint8_t LevelOver = 0;
int FrankPowerStart = 100;
int ComboKillCount = 10;
int ComboWindowTicks = 300;

void StopAlarm() {}
void SetMascotMood(int mood) { MascotMood = mood; }
void UpdateMascotLook() {}
void UpdateMascotMeter(int) {}
void AwardDelayedCombos() {}
void CheckComboGroups() {}
void CheckBonusGroups() {}
void CheckLevelComplete() {}

// minimal until its module lands
void CheckComboGroups(int) {}
