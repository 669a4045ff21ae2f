// Respawning, target counts and element timers.
#pragma once

#include <cstdint>

extern uint64_t KillerDeadline;

void ResetElementTimers();
