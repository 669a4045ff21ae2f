#include "game/respawn.h"

// minimal until its module lands: no elements to time.
uint64_t KillerDeadline = 0;

void ResetElementTimers() {}

// minimal until its module lands
#include "platform/game_random.h"
int RandomBetween(int a, int b) {
    if (b < a) return b + GameRand() % (a - b + 1);
    return a + GameRand() % (b - a + 1);
}
void RespawnElement(int, bool) {}
bool EggLimitReached() { return false; }
void LaunchEgg(int, int, int, bool) {}
void LaunchSpecial(int, int, int, int, int) {}
