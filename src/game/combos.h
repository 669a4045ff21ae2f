// Combos, the mascot and the alarm.
#pragma once

#include <cstdint>

extern int MascotLookTimer;
// minimal until its module lands
extern int MascotMood;
extern int FrankPower;
extern uint8_t LevelOver;

void StopAlarm();
void SetMascotMood(int mood);
void UpdateMascotLook();
void UpdateMascotMeter(int power);
void AwardDelayedCombos();
void CheckComboGroups();
void CheckBonusGroups();
void CheckLevelComplete();
