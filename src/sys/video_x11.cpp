// Kept apart: Xlib's macros (None, Bool, Status...) must not meet the layer's own names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "sys/video_sdl.h"

namespace sys {

// Asks the X server for the size; on false, the outputs keep the caller's values.
bool X11WindowSize(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn the struct layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

bool X11PlaceWindow(SDL_Window* window, int x, int y, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Sizes are checked before the unsigned casts below, where -1 would become 4294967295.
    if (!window || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, x, y,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    // Xlib buffers requests, so they are sent now; true doesn't mean the window manager obeyed.
    XFlush(info.info.x11.display);
    return true;
}

}  // namespace sys
