// For other sys/ modules only: the SDL side of the game's one window.
#pragma once

struct SDL_Window;

namespace sys {

// The window, or null before it exists and on the null back end.
SDL_Window* SdlWindow();
// The window was destroyed by another client: SDL still holds it, but every call that waits
// for its X events (hiding, destroying, leaving full screen) would wait for ever.
bool WindowGoneFromOutside();

// Where the game view lies in the window's output, so mouse coordinates can be mapped to
// game pixels: output rectangle (x, y, w, h) in window pixels showing a gameW x gameH view.
struct ViewMapping {
    int outX = 0, outY = 0, outW = 0, outH = 0;
    int gameW = 0, gameH = 0;
};
void SetViewMapping(const ViewMapping& mapping);
ViewMapping CurrentViewMapping();

}  // namespace sys
