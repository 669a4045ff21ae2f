// Combos, the mascot and the alarm.
#pragma once

#include <cstdint>

extern int MascotLookTimer;
// minimal until its module lands
extern int MascotMood;
// The alarm clock sound has been started and not stopped.
extern uint8_t AlarmPlaying;
// Lowers the mascot's face on the HUD once it has gone down.
extern int MascotSinkCounter;
extern int FrankPower;
extern uint8_t LevelOver;
// Tuning (GAME.CFG): the mascot's starting power and the combo rule.
extern int FrankPowerStart;
extern int ComboKillCount;
extern int ComboWindowTicks;

void StartAlarm();
void StopAlarm();
void SetMascotMood(int mood);
void UpdateMascotLook();
void UpdateMascotMeter(int power);
void AwardDelayedCombos();
void CheckComboGroups();
void CheckBonusGroups();
void CheckLevelComplete();

// minimal until its module lands
void CheckComboGroups(int element);
