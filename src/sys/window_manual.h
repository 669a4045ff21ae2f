// Test-only controls of sys/window's null back end. Not for the game.
#pragma once

namespace sys {

// The size that mouse coordinates are clamped to, and the mouse focus.
void SetNullClientArea(int width, int height, bool cursorInside);

}  // namespace sys
