// Combos, the mascot and the alarm.
#pragma once

extern int MascotLookTimer;

void StopAlarm();
