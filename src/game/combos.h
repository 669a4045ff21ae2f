// Combos, the mascot and the alarm.
#pragma once

extern int MascotLookTimer;
// Tuning (GAME.CFG): the mascot's starting power and the combo rule.
extern int FrankPowerStart;
extern int ComboKillCount;
extern int ComboWindowTicks;

void StopAlarm();
