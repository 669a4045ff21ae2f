#include "level/elements.h"

std::array<Element, kElementCount> Elements{};
int ElementCount = 0;
int ElementHighWater = 0;
std::array<int16_t, ChTableSize> ChNrTable{};
std::array<int16_t, ChTableSize> ChIdxTable{};
int16_t QueuedFlyerCount = 0;

void MarkAllElementsFree() {
    for (Element& element : Elements) element.actorIndex = -1;
}
// minimal until its module lands
int FindFreeElementSlot() { return -1; }
// minimal until its module lands
int FindFreeSpriteSlot() { return -1; }
// minimal until its module lands
int FindElementByName(const char*) { return -1; }
// minimal until its module lands
int SpawnElement(int, const char*, const char*, int, int, int, int, int, int16_t) { return -1; }
// minimal until its module lands
void SpawnLevelElements() {}
