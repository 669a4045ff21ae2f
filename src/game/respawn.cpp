#include "game/respawn.h"

// minimal until its module lands: no elements to time.
uint64_t KillerDeadline = 0;

void ResetElementTimers() {}
