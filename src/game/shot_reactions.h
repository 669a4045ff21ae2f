// What a shot element does next, by its ACTION state: further events, points, the hit
// sound, and what the hit writes into the element and its actor definition.
#pragma once

// Run by the fire step for the element a counted shot hit.
void ReactToShot(int element);
