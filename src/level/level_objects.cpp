#include "level/level_objects.h"

// minimal until its module lands
std::array<std::array<TakeEntry, TakeListSize>, 2> TakeLists{};
std::array<int, 2> TakeListCount{};
TakeEntry* CurrentTakeList = TakeLists[0].data();
int* CurrentTakeListCount = &TakeListCount[0];
