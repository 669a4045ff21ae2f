// Between the window's queue (window.cpp) and its SDL back end (window_sdl.cpp).
#pragma once

#include "sys/window.h"

struct SDL_Window;
union SDL_Event;

namespace sys::detail {

// Translates one window-system event into messages at the back of the queue; the message
// that carries the event's meaning keeps native.
void EnqueueTranslated(const InputEvent& event, const NativeEvent* native = nullptr);
// Where the last mouse move left the pointer, in window pixels.
void LastPointer(int* x, int* y);
// An event the game has no message for (typed text, the wheel): a WM_NULL carrying it.
void EnqueueNative(const NativeEvent& native);
// The view's mapping changed under a still mouse (a new resolution or window mode): the last
// pointer position is sent again, so the game's pointer is where the mouse now lies.
void ResendPointer();

// SDL back end.
void* SdlCreateWindow(const char* title, int width, int height);
void SdlShowWindow();
void SdlHideWindow();
void SdlRaiseWindow();
void SdlDestroyWindow();
bool SdlHeadless();
// Moves SDL's pending events into the queue; answers whether any came.
bool SdlPumpEvents();
// Waits up to timeoutMs for one SDL event and moves it into the queue.
void SdlWaitEvent(int timeoutMs);
// An event for the window that came while a message box ran its own loop: into the queue,
// except the presses and moves, which were the box's (it is modal).
void SdlKeepForWindow(const SDL_Event& ev);
void SdlPushEvent(const InputEvent& event);
// Wakes a pump waiting in SdlWaitEvent (the crash event).
void SdlPushWakeEvent();
void SdlClientSize(int* width, int* height);
bool SdlCursorInClientArea();
void SdlSetCursorVisible(bool visible);
void SdlSetSizeLimits(const MinMaxInfo& limits);
// Where the pointer lies in the window now, where the driver can ask (the window may have
// moved under it since the last motion); false where only the last motion tells.
bool SdlPointerNow(int* x, int* y);

// X11 (window_x11.cpp): X errors no longer end the process, and the window's destruction from
// outside is watched for (null: no longer). X11WindowGone answers true once, when ev (or an earlier
// X error on the window) says the window is gone; ev may be null.
// The handler goes in before SDL opens the display, so what SDL restores at its end is ours:
// SDL's own end destroys the window again.
void X11InstallErrorHandler();
void X11WatchWindow(SDL_Window* window);
bool X11WindowGone(const SDL_Event* ev);

}  // namespace sys::detail
