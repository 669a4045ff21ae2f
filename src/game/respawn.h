// Respawning, target counts and element timers.
#pragma once

#include <array>
#include <cstdint>

extern uint64_t KillerDeadline;

// Elements waiting to re-enter; RespawnQueueLength (game/level_start.h) counts them.
constexpr int kRespawnQueueSize = 1000;
extern std::array<int16_t, kRespawnQueueSize> RespawnQueue;
// Marks the element removed and appends it; a full queue ignores the request.
void QueueRespawn(int element);

void ResetElementTimers();
// Sends the element back to be re-entered later (mode 0: the normal way).
void RespawnElement(int element, int mode);

// minimal until its module lands
// Between a and b inclusive, in either order; draws also in network games.
int RandomBetween(int a, int b);
bool EggLimitReached();
void LaunchEgg(int x, int y, int depth, bool bossEgg);
void LaunchSpecial(int x, int y, int depth, int key, int depthOffset);
// Re-enters the queued elements that are due (not built yet: nothing re-enters).
void ProcessRespawns();
// The 90-tick timers of carriers and periodic objects (not built yet).
void UpdateElementTimers();
// minimal until its module lands: the points of an egg kind.
int EggPoints(int eggKind);
