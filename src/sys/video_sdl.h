// For other sys/ modules, the input script and tests: the SDL side of the display.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;

namespace sys {

// The size the X server gives the window, when it is an X window; SDL takes a full-screen
// size it asked for as given, whether or not a window manager granted it.
bool X11WindowSize(SDL_Window* window, int* width, int* height);
// Moves and sizes an X window at once, past SDL's idea of its state; false when not X.
bool X11PlaceWindow(SDL_Window* window, int x, int y, int width, int height);

// The display's renderer, or null while no display exists (sys/film draws through it).
SDL_Renderer* VideoSdlRenderer();
// Drawn after the view has been copied and before the present (sys/dialog).
using PresentOverlayFn = void (*)(SDL_Renderer* renderer);
void SetPresentOverlay(PresentOverlayFn overlay);
// Called just before the renderer is destroyed (a display change, a reset): textures made on
// it go with it, so what another module made there is let go first.
using RendererReleaseFn = void (*)();
void SetRendererReleaseHook(RendererReleaseFn hook);

// Shows the last presented view again, without its overlay (a message box's loop, while the
// game window lies uncovered and the game cannot present).
void VideoRepaint();

// The input script's screenshots and tests: the next present reads the renderer's output back
// (ARGB8888) before it presents; false until one did.
void VideoCaptureNextPresent();
bool VideoCapturedOutput(std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace sys
