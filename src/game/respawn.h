// Respawning, target counts and element timers.
#pragma once

#include <cstdint>

extern uint64_t KillerDeadline;

void ResetElementTimers();
// Sends the element back to be re-entered later (mode 0: the normal way).
void RespawnElement(int element, int mode);

// minimal until its module lands
// Between a and b inclusive, in either order; draws also in network games.
int RandomBetween(int a, int b);
bool EggLimitReached();
void LaunchEgg(int x, int y, int depth, bool bossEgg);
void LaunchSpecial(int x, int y, int depth, int key, int depthOffset);
