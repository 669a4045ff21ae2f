// Respawning, target counts and element timers: the re-entry rules of the deciding machine,
// the per-kind target counters of the TAKE lists, the egg and special pools and the level's
// clocks. Every decision goes out as NEW_POSITION/ACTION events through QueueEvent.
#pragma once

#include <array>
#include <cstdint>

#include "level/elements.h"

constexpr int kEggPoolSize = 20;
constexpr int kSpecialPoolSize = 30;

constexpr int kGiftSlotCount = 8;
constexpr int kGiftSlotNone = 5;  // never handed out
constexpr int kSlotKindCount = 6;
extern const std::array<int16_t, kGiftSlotCount> SlotX;

struct RespawnState {
    // RespawnQueue, RespawnQueueLength and QueueRespawn: level/elements.h.
    std::array<int16_t, kRespawnQueueSize> RespawnWorkList{};
    int RespawnWorkListLength = 0;

    uint8_t KillersUnleashed = 0;
    uint64_t KillerDeadline = 0;

    // Layout formations re-entering together.
    uint8_t LayoutRespawning = 0;
    int LayoutRespawnX = 0, LayoutRespawnY = 0;
    int LayoutMemberX = 0, LayoutMemberY = 0;

    int EggPoolStart = -1;      // -1 until the first EGG update of a level
    int SpecialPoolStart = -1;  // -1 until the first SPECIAL update
    // Set by a recipe command around its LaunchEgg call: the egg takes the boss egg speed.
    uint8_t BossEggThrow = 0;

    std::array<uint8_t, kGiftSlotCount> SlotTaken{};
    // The slot chosen for each actor kind (its SANTA number): the game's table, which the gift
    // carriers read and a new game clears, and the level's.
    std::array<int16_t, kSlotKindCount> GameSlotByKind = {-1, -1, -1, -1, -1, -1};
    std::array<int16_t, kSlotKindCount> LevelSlotByKind = {-1, -1, -1, -1, -1, -1};

    int16_t TimeBonusBudget = 0;
};
extern RespawnState Respawn;

// Between a and b inclusive, in either order; draws also in network games.
int RandomBetween(int a, int b);
// x := 10000, y := 0, state NOTHING.
void ParkElement(int element);
// Re-enters the queued elements that are due, at most GOCH of them.
void ProcessRespawns();
// Sends the element back into play, onto a timer or into the queue; timed: its timer ran out.
void RespawnElement(int element, int timed);
// 10000 for the strong variant of a single-player "_P" actor one time in ten, else 0.
int StrongEntryChance(int element);
// Takes one place of the element's kind in the current TAKE list; always true in classic mode.
bool ConsumeTargetCount(int element);
// A TAKEONLY pool member went down: the next one of its entry is armed.
void ActivateGroupChain(int element);
// The carrier and periodic-object timers, every third 30-tick period on the deciding machine.
void UpdateElementTimers();
// A time-bonus carry choice 0..5 paid from TimeBonusBudget, -1 when it is spent.
int PickTimeBonus();
void ResetElementTimers();
// What a level start clears: the pools, the level's gift slots and a layout's re-entry.
void ResetRespawnLevelState();
// Level start: the killers wait to be unleashed again (their deadline stands).
void ClearKillersUnleashed();
// Back to the start-up state, the game's slot table included (tests).
void ResetRespawnState();
bool EggLimitReached();
void LaunchEgg(int x, int y, int depth, bool bossEgg);
void LaunchSpecial(int x, int y, int depth, int key, int depthOffset);
int EggPoints(int eggKind);
int EggPower(int eggKind);
void PlaceInFreeSlot(int element);
// The first of the three named elements still at sequence 0 starts its sequence 1.
void StartNextOfThree(const char* first, const char* second, const char* third);
// A layout member takes the anchor's speed and facing.
void CopyLayoutMotion(int anchor, int member);
