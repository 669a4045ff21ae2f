// The loop sound of a live element: what its actor and sprite say, handed to the positional
// sound (sound/positional_sound.h), which knows nothing of the element tables.
#pragma once

#include <cstdint>

// The loop sound of a live element, from its actor's first PERM sound and its sprite's screen
// x at the game tick given; called each tick for an element whose actor has PERM sounds.
void UpdateElementLoopSound(int element, uint64_t gameTick);
// Stops the element's loop sound when it plays (the element is reset).
void StopElementLoopSound(int element);
