#include "game/combos.h"

// minimal until its module lands.
int MascotLookTimer = 0;
int FrankPowerStart = 100;
int ComboKillCount = 10;
int ComboWindowTicks = 300;

void StopAlarm() {}
