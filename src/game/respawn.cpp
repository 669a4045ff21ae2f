#include "game/respawn.h"

#include "game/level_start.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_params.h"
#include "platform/game_random.h"

std::array<int16_t, kRespawnQueueSize> RespawnQueue{};

void QueueRespawn(int element) {
    if (element < 0 || element >= kElementCount) return;
    if (RespawnQueueLength < 0 || RespawnQueueLength >= kRespawnQueueSize) return;
    Elements[static_cast<size_t>(element)].removed = 1;
    RespawnQueue[static_cast<size_t>(RespawnQueueLength++)] = static_cast<int16_t>(element);
}

// minimal until its module lands: no elements to time.
uint64_t KillerDeadline = 0;

void ResetElementTimers() {}

// minimal until its module lands: the element is parked in NOTHING.
void RespawnElement(int element, int) {
    if (element < 0 || element >= kElementCount) return;
    Element& el = Elements[static_cast<size_t>(element)];
    el.actionState = 0;
    el.x = 10000.0f;
    el.y = 10000.0f;
    if (el.spriteIndex >= 0 && el.spriteIndex < kSpriteTableSize) {
        if (Sprite* s = SpriteTable[static_cast<size_t>(el.spriteIndex)]) s->visible = 0;
    }
}

// minimal until its module lands
int RandomBetween(int a, int b) {
    if (b < a) return b + GameRand() % (a - b + 1);
    return a + GameRand() % (b - a + 1);
}
bool EggLimitReached() { return false; }
void LaunchEgg(int, int, int, bool) {}
void LaunchSpecial(int, int, int, int, int) {}
void ProcessRespawns() {}
void UpdateElementTimers() {}

// minimal until its module lands
int EggPoints(int eggKind) {
    if (eggKind < 0 || eggKind > 9) return 0;
    return LevelParams.eggPoints[eggKind < 5 ? 0 : eggKind < 8 ? 1 : 2];
}
