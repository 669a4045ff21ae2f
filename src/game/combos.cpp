#include "game/combos.h"

// minimal until its module lands.
int MascotLookTimer = 0;

void StopAlarm() {}
