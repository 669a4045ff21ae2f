// Test controls of the dialog layer. Not for the game.
#pragma once

#include "sys/backend.h"

namespace sys {

// The dialogs' back end regardless of the process-wide one (a test on the real transport
// with model-only dialogs); Clear returns to the process-wide choice.
void SetDialogBackend(Backend backend);
void ClearDialogBackend();
// The next DialogCreate into this slot fails.
void DialogFailNextOpen(int slot);

}  // namespace sys
