// Test-only controls of sys/input's null back end: key events and held keys, and failures on
// request. Not for the game.
#pragma once

#include <cstdint>

namespace sys {

void NullPushKeyEvent(uint8_t key, uint8_t data);
void NullSetKeyDown(int key, bool down);
void NullFailKeyboardOpen(bool fail);
void NullLoseNextKeyRead();

}  // namespace sys
