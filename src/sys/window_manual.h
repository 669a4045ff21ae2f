// Test-only controls of sys/window. Not for the game.
#pragma once

namespace sys {

// The size that mouse coordinates are clamped to, and the mouse focus.
void SetNullClientArea(int width, int height, bool cursorInside);
// Drops the window, its queue and its procedure (the process exit does that for the game).
void ResetMainWindow();
// Forgets a termination request (a test that raised SIGTERM with the handler installed).
void ResetTerminationRequest();

}  // namespace sys
