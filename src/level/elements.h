// The element table: the live objects of a level.
#pragma once

#include <array>
#include <cstdint>

// minimal until its module lands
struct Element {
    int16_t actorIndex = -1;  // -1 marks a free record
};
constexpr int kElementCount = 1000;
extern std::array<Element, kElementCount> Elements;
extern int ElementCount;
extern int16_t QueuedFlyerCount;

void MarkAllElementsFree();
// Run by the render callback while a level loads.
void SpawnLevelElements();
void BuildLayerSurfaces();
