// The game's one window and its message queue. Window-system events arrive as the messages
// the window procedure reads, with their parameters packed the same way; the game posts its
// own messages into the same queue. Real back end: SDL2. Null back end: a memory queue fed
// by InjectEvent, for tests. Main thread only, except PostMessage.
#pragma once

#include <cstdint>

namespace sys {

// Message numbers.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr uint32_t WM_EXITMENULOOP = 0x0212;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
// The film player's notification.
constexpr uint32_t WM_FILMNOTIFY = 1037;

// WM_SIZE size types.
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXHIDE = 4;

// WM_SYSCOMMAND commands.
constexpr uintptr_t SC_SIZE = 0xF000;
constexpr uintptr_t SC_MOVE = 0xF010;
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_MAXIMIZE = 0xF030;
constexpr uintptr_t SC_CLOSE = 0xF060;
constexpr uintptr_t SC_RESTORE = 0xF120;
constexpr uintptr_t SC_MONITORPOWER = 0xF170;

// Virtual-key numbers of the key messages (all below 255).
constexpr uintptr_t VK_BACK = 0x08;
constexpr uintptr_t VK_TAB = 0x09;
constexpr uintptr_t VK_RETURN = 0x0D;
constexpr uintptr_t VK_SHIFT = 0x10;
constexpr uintptr_t VK_CONTROL = 0x11;
constexpr uintptr_t VK_MENU = 0x12;
constexpr uintptr_t VK_PAUSE = 0x13;
constexpr uintptr_t VK_ESCAPE = 0x1B;
constexpr uintptr_t VK_SPACE = 0x20;
constexpr uintptr_t VK_F1 = 0x70;  // F1..F12 follow in order
constexpr uintptr_t VK_F10 = 0x79;
constexpr uintptr_t VK_F12 = 0x7B;

// lParam bits of key messages.
constexpr uint32_t kKeyExtendedBit = 1u << 24;
constexpr uint32_t kKeyContextBit = 1u << 29;
constexpr uint32_t kKeyPreviousBit = 1u << 30;
constexpr uint32_t kKeyTransitionBit = 1u << 31;

// The window system's own event behind a message, kept for the sys/ modules that read it as
// it came (the dialogs); opaque to the game. Empty for posted messages and on the null back
// end.
struct NativeEvent {
    alignas(8) unsigned char bytes[64] = {};
    bool present = false;
};

struct Message {
    void* window = nullptr;
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    NativeEvent native = {};
};

using WindowProc = intptr_t (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Pointed to by WM_GETMINMAXINFO's lParam: the window's tracking-size limits, in window
// pixels. The procedure changes them and answers 0 to have them applied.
struct MinMaxInfo {
    int minTrackWidth = 0, minTrackHeight = 0;
    int maxTrackWidth = 0, maxTrackHeight = 0;
};

// Border and caption sizes around the client area. The window sizes here are client sizes,
// so these are 0; they are named so the size arithmetic reads as it should.
constexpr int kFrameWidth = 0;
constexpr int kFrameHeight = 0;
constexpr int kCaptionHeight = 0;

// Creates the window (hidden until ShowMainWindow) and registers its procedure. Answers the
// SDL window on the real back end, null on the null back end (and when SDL fails).
void* CreateMainWindow(const char* title, int width, int height, WindowProc proc);
// Shows the window. Headless (video driver "dummy" or "offscreen") it then posts the
// activation a desktop would send: WM_ACTIVATEAPP 1, WM_ACTIVATE 1, WM_SIZE 0.
void ShowMainWindow();
// Brings the window to the front (a film starting); nothing headless or on the null back end.
void RaiseMainWindow();
bool IsHeadless();

// The queue. PeekMessage leaves the message in place; GetMessage removes it and answers
// false for WM_QUIT. WaitMessage returns once a message waits, after timeoutMs (-1: no
// limit) or when termination was requested.
bool PeekMessage(Message* out);
bool GetMessage(Message* out);
void WaitMessage(int timeoutMs);
void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
// Calls the window procedure (translation is a no-op: keys arrive already as messages).
intptr_t DispatchMessage(const Message& message);
intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// The default handling: an accepted WM_CLOSE releases the window (it is hidden, and goes
// with SDL at exit) and sends WM_DESTROY.
intptr_t DefWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool WindowDestroyed();

// Sends WM_GETMINMAXINFO and applies the limits; run after each size or mode change.
void RefreshWindowLimits();
void SetCursorVisible(bool visible);
// Whether the mouse is over the client area (the window has mouse focus and the pointer
// lies inside it, not over a game pixel that something else covers).
bool CursorInClientArea();
// Sends the pointer's place once more as a mouse move (after the game has put its own idea of
// the pointer somewhere); the null back end has no pointer of its own and sends nothing.
void SendPointerAgain();
// Says whether a game pixel is covered (a dialog lies over it); set by sys/dialog.
using PointerCoveredFn = bool (*)(int gameX, int gameY);
void SetPointerCoveredTest(PointerCoveredFn covered);

// SIGINT and SIGTERM: the system asks the program to end. The handler only records it; the
// main loop then shuts down in order. A second signal ends the process at once.
void InstallTerminationHandler();
bool TerminationRequested();

// A fatal fault on another thread: the crash report's last steps run on the main thread,
// which owns SDL. PostCrashEvent (called from that thread's signal handler, after the log)
// marks the event and wakes a waiting pump; every pump (PeekMessage, GetMessage,
// WaitMessage) serves a marked event first by calling the handler, once.
using CrashEventHandler = void (*)();
void SetCrashEventHandler(CrashEventHandler handler);
void PostCrashEvent();
bool CrashEventPending();

// Window-system events as the back ends deliver them; tests and the input script inject
// them. Keys are named by SDL scancode number; coordinates are window pixels.
struct InputEvent {
    enum Kind {
        Close,
        FocusGained,
        FocusLost,
        Minimized,
        Restored,
        Moved,
        Exposed,
        DisplayChanged,
        MouseMove,
        ButtonDown,
        ButtonUp,
        KeyDown,
        KeyUp,
        DeviceReset,  // the renderer lost its device; no message, the display sees it presenting
        Destroyed,    // destroyed from outside (not the game's close): WM_DESTROY, once
    };
    Kind kind = Close;
    int a = 0;  // x, button (1 left, 2 middle, 3 right) or scancode
    int b = 0;  // y, or for keys the held modifiers (kKeyModAlt...) and repeat
};
constexpr int kKeyModAlt = 1;
constexpr int kKeyModRepeat = 2;
// Real back end: pushed into SDL's queue as SDL would deliver it. Null: translated at once.
void InjectEvent(const InputEvent& event);
// The window point that the mouse mapping takes to game pixel (x, y): what a test injects to
// put the pointer there.
void GameToWindowPoint(int x, int y, int* windowX, int* windowY);

// The key table: SDL scancode to the PC set-1 scan code (0 for keys without one), extended
// flag and virtual-key number.
struct KeyInfo {
    int scanCode = 0;
    bool extended = false;
    uintptr_t virtualKey = 0;
};
KeyInfo LookupKey(int sdlScancode);
// SDL scancode of a key name ("Return", "A", "F10", "Left Alt"...), or -1.
int KeyScancodeByName(const char* name);

// What the translation packs into parameters (shared by both back ends).
intptr_t PackPoint(int x, int y);
intptr_t KeyLParam(const KeyInfo& key, bool down, int modifiers);

}  // namespace sys
