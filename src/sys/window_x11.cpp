// Kept apart: Xlib's macros (None, Bool, Status...) must not meet the layer's own names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include "sys/window_internal.h"

namespace sys::detail {
namespace {

SDL_Window* g_watched = nullptr;
std::atomic<bool> g_gone{false};
bool g_reported = false;

// The window's X window now: SDL makes a new one under the same SDL window when a renderer
// needs it, and the old one's end is no concern of ours.
::Window CurrentXWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!g_watched || !SDL_GetWindowWMInfo(g_watched, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// Xlib's own handler ends the process on any error. A window destroyed from outside (a session
// manager, a crashed window manager) makes every later call on it fail; say so once and let the
// game shut down in order.
int OnXError(Display* display, XErrorEvent* error) {
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        error->resourceid != 0 && error->resourceid == CurrentXWindow())
        g_gone = true;
    if (!g_reported) {
        g_reported = true;
        char text[160] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "window: X error: %s (request %d); going on\n", text,
                     static_cast<int>(error->request_code));
    }
    return 0;
}

}  // namespace

void X11InstallErrorHandler() {
    XSetErrorHandler(OnXError);
}

void X11WatchWindow(SDL_Window* window) {
    g_watched = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_watched = window;
    g_gone = false;
    // Again: SDL puts a handler of its own over ours while it runs (and ours back at its end).
    XSetErrorHandler(OnXError);
    // The window's own destruction comes only as the raw X event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowGone(const SDL_Event* ev) {
    if (!g_watched) return false;
    if (ev && ev->type == SDL_SYSWMEVENT && ev->syswm.msg &&
        ev->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = ev->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == CurrentXWindow()) g_gone = true;
    }
    if (!g_gone) return false;
    // Once: the window cannot go twice.
    g_watched = nullptr;
    return true;
}

}  // namespace sys::detail
