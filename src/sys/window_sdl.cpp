#include "sys/window_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/window_internal.h"

namespace sys {
namespace {
ViewMapping g_mapping;
SDL_Window* g_sdlWindow = nullptr;
bool g_videoStarted = false;
// The last move pushed by SdlPushEvent, which SDL's queue may not have delivered yet.
struct PushedPointer {
    int x = 0, y = 0;
    bool any = false;
};
PushedPointer g_pushedPointer;

// QF_STAY_ACTIVE=1: focus loss is not reported, so the game is never deactivated by it.
bool StayActive() {
    static const bool stay = [] {
        const char* v = std::getenv("QF_STAY_ACTIVE");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return stay;
}

// SDL's event as the window-system event it stands for; false when the game ignores it.
bool Convert(const SDL_Event& ev, InputEvent* out) {
    switch (ev.type) {
        case SDL_QUIT:
            out->kind = InputEvent::Close;
            return true;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out->kind = InputEvent::Close;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out->kind = InputEvent::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Two windowed copies side by side keep running (a test facility).
                    if (StayActive()) return false;
                    out->kind = InputEvent::FocusLost;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    out->kind = InputEvent::Minimized;
                    return true;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out->kind = InputEvent::Restored;
                    return true;
                case SDL_WINDOWEVENT_MOVED:
                    out->kind = InputEvent::Moved;
                    out->a = ev.window.data1;
                    out->b = ev.window.data2;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                    out->kind = InputEvent::Exposed;
                    return true;
                default:
                    return false;
            }
        case SDL_DISPLAYEVENT:
            out->kind = InputEvent::DisplayChanged;
            return true;
        case SDL_MOUSEMOTION:
            out->kind = InputEvent::MouseMove;
            out->a = ev.motion.x;
            out->b = ev.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->kind =
                ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp;
            out->a = ev.button.button;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out->kind = ev.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
            out->a = ev.key.keysym.scancode;
            out->b = ((ev.key.keysym.mod & KMOD_ALT) ? kKeyModAlt : 0) |
                     (ev.key.repeat ? kKeyModRepeat : 0);
            return true;
        default:
            return false;
    }
}

static_assert(sizeof(SDL_Event) <= sizeof(NativeEvent::bytes));

void Translate(const SDL_Event& ev) {
    if (detail::X11WindowGone(&ev)) detail::EnqueueTranslated({InputEvent::Destroyed});
    // A click counts as a move: a pointer that rested since the window appeared under it may
    // never have sent one.
    if (ev.type == SDL_MOUSEBUTTONDOWN) {
        int x = 0, y = 0;
        detail::LastPointer(&x, &y);
        if (ev.button.x != x || ev.button.y != y)
            detail::EnqueueTranslated({InputEvent::MouseMove, ev.button.x, ev.button.y});
    }
    NativeEvent native;
    std::memcpy(native.bytes, &ev, sizeof ev);
    native.present = true;
    InputEvent e;
    if (Convert(ev, &e)) {
        detail::EnqueueTranslated(e, &native);
    } else if (ev.type == SDL_TEXTINPUT || ev.type == SDL_MOUSEWHEEL) {
        // Only a dialog reads these; the game has no message for them.
        detail::EnqueueNative(native);
    }
}

}  // namespace

SDL_Window* SdlWindow() {
    return g_sdlWindow;
}
void SetViewMapping(const ViewMapping& mapping) {
    const ViewMapping old = g_mapping;
    g_mapping = mapping;
    const bool changed = old.outX != mapping.outX || old.outY != mapping.outY ||
                         old.outW != mapping.outW || old.outH != mapping.outH ||
                         old.gameW != mapping.gameW || old.gameH != mapping.gameH;
    if (changed && old.gameW > 0 && mapping.gameW > 0) detail::ResendPointer();
}
ViewMapping CurrentViewMapping() {
    return g_mapping;
}

namespace detail {

void* SdlCreateWindow(const char* title, int width, int height) {
    // Our own handler turns SIGINT and SIGTERM into an orderly shutdown.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The close box's request comes as the window's own event; SDL's quit for its last window
    // would make one click two requests.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (!g_videoStarted) {
        X11InstallErrorHandler();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "window: %s\n", SDL_GetError());
            return nullptr;
        }
        g_videoStarted = true;
    }
    g_sdlWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                   height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!g_sdlWindow) std::fprintf(stderr, "window: %s\n", SDL_GetError());
    X11WatchWindow(g_sdlWindow);
    return g_sdlWindow;
}

void SdlShowWindow() {
    if (g_sdlWindow) SDL_ShowWindow(g_sdlWindow);
}

void SdlRaiseWindow() {
    if (g_sdlWindow) SDL_RaiseWindow(g_sdlWindow);
}

void SdlHideWindow() {
    if (g_sdlWindow) SDL_HideWindow(g_sdlWindow);
}

void SdlDestroyWindow() {
    X11WatchWindow(nullptr);  // our own end is not one from outside
    if (g_sdlWindow && !WindowGoneFromOutside()) SDL_DestroyWindow(g_sdlWindow);
    g_sdlWindow = nullptr;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool SdlHeadless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

bool SdlPumpEvents() {
    bool any = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        Translate(ev);
        any = true;
    }
    // An X error on the window told of its end before any event did.
    if (X11WindowGone(nullptr)) {
        EnqueueTranslated({InputEvent::Destroyed});
        any = true;
    }
    return any;
}

void SdlKeepForWindow(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            return;  // a press meant for the box; releases go on, so nothing stays held
        default:
            Translate(ev);
    }
}

void SdlWaitEvent(int timeoutMs) {
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, timeoutMs)) Translate(ev);
}

void SdlPushWakeEvent() {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_USEREVENT;  // translated into nothing: it only ends a wait
    SDL_PushEvent(&ev);
}

void SdlPushEvent(const InputEvent& e) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    const Uint32 id = g_sdlWindow ? SDL_GetWindowID(g_sdlWindow) : 0;
    auto window = [&](Uint8 what, int d1 = 0, int d2 = 0) {
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = id;
        ev.window.event = what;
        ev.window.data1 = d1;
        ev.window.data2 = d2;
    };
    switch (e.kind) {
        case InputEvent::Close:
            window(SDL_WINDOWEVENT_CLOSE);
            break;
        case InputEvent::FocusGained:
            window(SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        case InputEvent::FocusLost:
            window(SDL_WINDOWEVENT_FOCUS_LOST);
            break;
        case InputEvent::Minimized:
            window(SDL_WINDOWEVENT_MINIMIZED);
            break;
        case InputEvent::Restored:
            window(SDL_WINDOWEVENT_RESTORED);
            break;
        case InputEvent::Moved:
            window(SDL_WINDOWEVENT_MOVED, e.a, e.b);
            break;
        case InputEvent::Exposed:
            window(SDL_WINDOWEVENT_EXPOSED);
            break;
        case InputEvent::DisplayChanged:
            ev.type = SDL_DISPLAYEVENT;
            ev.display.event = SDL_DISPLAYEVENT_ORIENTATION;
            break;
        case InputEvent::MouseMove:
            ev.type = SDL_MOUSEMOTION;
            ev.motion.windowID = id;
            ev.motion.x = e.a;
            ev.motion.y = e.b;
            g_pushedPointer = {e.a, e.b, true};
            break;
        case InputEvent::ButtonDown:
        case InputEvent::ButtonUp:
            ev.type = e.kind == InputEvent::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            ev.button.windowID = id;
            ev.button.button = static_cast<Uint8>(e.a);
            ev.button.state = e.kind == InputEvent::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            // Where the scripted pointer rests, moves still queued included.
            if (g_pushedPointer.any) {
                ev.button.x = g_pushedPointer.x;
                ev.button.y = g_pushedPointer.y;
            } else {
                LastPointer(&ev.button.x, &ev.button.y);
            }
            break;
        case InputEvent::KeyDown:
        case InputEvent::KeyUp:
            ev.type = e.kind == InputEvent::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            ev.key.windowID = id;
            ev.key.state = e.kind == InputEvent::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            ev.key.repeat = (e.b & kKeyModRepeat) ? 1 : 0;
            ev.key.keysym.scancode = static_cast<SDL_Scancode>(e.a);
            ev.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(e.a));
            ev.key.keysym.mod = (e.b & kKeyModAlt) ? KMOD_LALT : KMOD_NONE;
            break;
        case InputEvent::DeviceReset:
            ev.type = SDL_RENDER_DEVICE_RESET;
            break;
        case InputEvent::Destroyed:
            // SDL has no event of its own for it.
            EnqueueTranslated(e);
            return;
    }
    if (SDL_PushEvent(&ev) < 0) std::fprintf(stderr, "window: %s\n", SDL_GetError());
}

void SdlClientSize(int* width, int* height) {
    *width = *height = 0;
    if (g_sdlWindow) SDL_GetWindowSize(g_sdlWindow, width, height);
}

bool SdlCursorInClientArea() {
    if (!g_sdlWindow || SDL_GetMouseFocus() != g_sdlWindow) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowSize(g_sdlWindow, &w, &h);
    return x >= 0 && y >= 0 && x < w && y < h;
}

bool SdlPointerNow(int* x, int* y) {
    if (!g_sdlWindow || SDL_GetMouseFocus() != g_sdlWindow) return false;
    // SDL's own state is that of the last motion; X11 answers for the pointer as it is.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(g_sdlWindow, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
    return true;
}

void SdlSetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlSetSizeLimits(const MinMaxInfo& limits) {
    if (!g_sdlWindow) return;
    const bool min = limits.minTrackWidth > 0 && limits.minTrackHeight > 0;
    const bool max = limits.maxTrackWidth > 0 && limits.maxTrackHeight > 0;
    // SDL refuses a minimum above the maximum in force (a larger game size), so the minimum is
    // set again once the new maximum has made room.
    if (min) SDL_SetWindowMinimumSize(g_sdlWindow, limits.minTrackWidth, limits.minTrackHeight);
    if (max) SDL_SetWindowMaximumSize(g_sdlWindow, limits.maxTrackWidth, limits.maxTrackHeight);
    if (min) SDL_SetWindowMinimumSize(g_sdlWindow, limits.minTrackWidth, limits.minTrackHeight);
}

}  // namespace detail
}  // namespace sys
