#include "level/level_objects.h"

// minimal until its module lands
int ComboCount = 0;

// minimal until its module lands
void ParseLevelSection(int) {}
// minimal until its module lands
void ApplyTakeOnly() {}
// minimal until its module lands
void ParseComboSection(int) {}
// minimal until its module lands
void ParseBkgSfxSection(int) {}
// minimal until its module lands
void ClearLevelRunningState() {}
// minimal until its module lands
void ResetTakeSelection() {}
// minimal until its module lands
void ResetLevelObjectCounts() {}
// minimal until its module lands
void ResetLevelParams() {}

// minimal until its module lands
std::array<std::array<TakeEntry, TakeListSize>, 2> TakeLists{};
std::array<int, 2> TakeListCount{};
TakeEntry* CurrentTakeList = TakeLists[0].data();
int* CurrentTakeListCount = &TakeListCount[0];
