#include "level/elements.h"

// minimal until its module lands
std::array<Element, kElementCount> Elements{};
int ElementCount = 0;
int16_t QueuedFlyerCount = 0;

// minimal until its module lands
void MarkAllElementsFree() {
    for (Element& element : Elements) element.actorIndex = -1;
}
// minimal until its module lands
void SpawnLevelElements() {}
// minimal until its module lands
void BuildLayerSurfaces() {}
