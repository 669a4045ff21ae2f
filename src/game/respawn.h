// Respawning, target counts and element timers.
#pragma once

#include <cstdint>

extern uint64_t KillerDeadline;

void ResetElementTimers();
// Sends the element back to be re-entered later (mode 0: the normal way).
void RespawnElement(int element, int mode);
