// [LEVEL] objects, take lists, groups, layouts and parameters; [COMBO] and [BKG_RND_SFX].
#pragma once

#include <array>

constexpr int TakeListSize = 10;
constexpr int TakeNameSize = 32;

// minimal until its module lands: the fields the script look-ups read.
struct TakeEntry {
    char name[TakeNameSize] = {};
    int wanted = 0;     // targets of this kind that the level asks for
    int remaining = 0;  // targets of this kind still listed
};

// Two lists; the current one and its count are chosen by CurrentTakeList.
extern std::array<std::array<TakeEntry, TakeListSize>, 2> TakeLists;
extern std::array<int, 2> TakeListCount;
extern TakeEntry* CurrentTakeList;
extern int* CurrentTakeListCount;

// minimal until its module lands
extern int ComboCount;

void ParseLevelSection(int script);
void ApplyTakeOnly();
void ParseComboSection(int script);
void ParseBkgSfxSection(int script);
// The running state a level load starts from: killer count, CARRYMULTI list, group members.
void ClearLevelRunningState();
// The first TAKE list current again.
void ResetTakeSelection();
// Layout count, INCLUDE object range, TAKE list and TAKEONLY counts.
void ResetLevelObjectCounts();
// The level parameters' defaults.
void ResetLevelParams();
