#include "platform/window_proc.h"

#include <array>

#include "platform/diagnostics.h"
#include "platform/display_state.h"
#include "platform/input.h"
#include "platform/setup_state.h"
#include "platform/timers.h"
#include "sys/window.h"

void* AppWin = nullptr;

MainWindowState MainWindow;

namespace {
void NoPause() {}
void NoSoundSuspend(int) {}
void NoFilmActivation(int) {}
}  // namespace

WindowProcCalls DefaultWindowProcCalls() {
    return WindowProcCalls{NoPause,        PauseTimers,      SetInputActive,
                           NoSoundSuspend, NoFilmActivation, GetLastKey};
}

WindowProcCalls WindowProcServices = DefaultWindowProcCalls();

namespace {

unsigned CursorMessageCount = 0;
unsigned CursorCheckCount = 0;

// By button mask - 1: the end-of-step polls a fresh press still holds its button through (2
// until a poll has seen it), and whether its release waits for them.
std::array<uint8_t, 2> ButtonHoldPolls{};
std::array<uint8_t, 2> ButtonReleaseWaits{};
// The same for the captured key: the menu reads it in the step, before the poll, so a fresh
// key-down holds through one poll.
uint8_t CaptureHoldPolls = 0;
uint8_t CaptureReleaseWaits = 0;

void PressButton(int mask) {
    MainWindow.MouseButtons |= mask;
    if (mask == 1) MainWindow.LeftButtonHeld = 1;
    if (mask == 2) MainWindow.RightButtonHeld = 2;
    ButtonHoldPolls[mask - 1] = 2;
    ButtonReleaseWaits[mask - 1] = 0;
}

void ReleaseButton(int mask) {
    MainWindow.MouseButtons &= ~mask;
    if (mask == 1) MainWindow.LeftButtonHeld = 0;
    if (mask == 2) MainWindow.RightButtonHeld = 0;
    ButtonReleaseWaits[mask - 1] = 0;
}

// A press and release that both came before any poll would never be seen by the logic step,
// nor by the fire mapping after the poll: the release waits until one poll has passed.
void ReleaseOrWait(int mask) {
    if (ButtonHoldPolls[mask - 1] == 2) {
        ButtonReleaseWaits[mask - 1] = 1;
    } else {
        ReleaseButton(mask);
    }
}

bool Windowed() {
    return (DisplayMode.DisplayModeFlags & kWindowed) != 0;
}
bool FullScreen() {
    return (DisplayMode.DisplayModeFlags & kFullScreen) != 0;
}

// The three deactivation orders and the three activation orders of the message table.
void DeactivateForSize() {
    const WindowProcCalls& c = WindowProcServices;
    MainWindow.AppActive = 0;
    c.pauseOnDeactivate();
    c.pauseTimers(0);
    c.setInputActive(0);
    c.soundSuspendAll(0);
    c.filmOnActivate(0);
}

void DeactivateForLoop() {
    const WindowProcCalls& c = WindowProcServices;
    MainWindow.AppActive = 0;
    c.pauseOnDeactivate();
    c.setInputActive(0);
    c.soundSuspendAll(0);
    c.pauseTimers(0);
    c.filmOnActivate(0);
}

void DeactivateApp() {
    const WindowProcCalls& c = WindowProcServices;
    c.pauseTimers(0);
    c.soundSuspendAll(0);
    c.filmOnActivate(0);
    c.setInputActive(0);
    MainWindow.AppActive = 0;
    c.pauseOnDeactivate();
}

void ActivateForSizeOrLoop() {
    const WindowProcCalls& c = WindowProcServices;
    MainWindow.AppActive = 1;
    PacingFlags.FrameScheduleTime = 0;
    c.setInputActive(1);
    c.soundSuspendAll(1);
    c.pauseTimers(1);
    c.filmOnActivate(1);
}

void ActivateApp() {
    const WindowProcCalls& c = WindowProcServices;
    MainWindow.AppActive = 1;
    PacingFlags.FrameScheduleTime = 0;
    c.soundSuspendAll(1);
    c.pauseTimers(1);
    c.filmOnActivate(1);
    c.setInputActive(1);
}

void ApplyCursorRule() {
    if (Windowed() && !FullScreen()) {
        if (CursorMessageCount % 3 == 0)
            MainWindow.CursorOverWindow = sys::CursorInClientArea() ? 1 : 0;
        CursorMessageCount += 1;
    }
    const bool hide =
        (MainWindow.CursorOverWindow == 1 && MainWindow.AppActive != 0) || FullScreen();
    sys::SetCursorVisible(!hide);
}

}  // namespace

namespace {

// The steps of MainWndProc that do more than pass a message on.

// Repaint while the window is moved or uncovered; no logic runs outside loading. False while
// the game is active: the message goes on to the default procedure.
bool RepaintWhileInactive() {
    if (MainWindow.AppActive != 0) return false;
    if (DisplayMode.DisplayCreated != 0 && PacingFlags.DisplayBusy == 0 &&
        WindowProcServices.repaint)
        WindowProcServices.repaint();
    return true;
}

// A windowed game's frame cannot be resized: its tracking size is the screen's.
bool FixTrackSize(intptr_t lParam) {
    using namespace sys;
    if (!Windowed() || lParam == 0) return false;
    auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
    const int w = Startup.ScreenWidth + 2 * kFrameWidth;
    const int h = Startup.ScreenHeight + 2 * kFrameHeight + kCaptionHeight;
    info->minTrackWidth = info->maxTrackWidth = w;
    info->minTrackHeight = info->maxTrackHeight = h;
    return true;
}

// The key's scan data and the last key, kept for the key-binding menu.
void CaptureMenuKey(uintptr_t wParam, intptr_t lParam) {
    if (wParam >= 255) return;
    const uint32_t kept = static_cast<uint32_t>(lParam) & 0x3FFF00FFu;
    const int capture =
        static_cast<int>(kept + static_cast<uint32_t>(WindowProcServices.getLastKey()) * 256u);
    MainWindow.MenuKeyCapture = ((capture >> 8) & 0xFF) == 0 ? 0 : capture;
    CaptureHoldPolls = MainWindow.MenuKeyCapture != 0 ? 1 : 0;
    CaptureReleaseWaits = 0;
}

// A tap's key-up before any step has read its key-down clears the capture only after the poll.
void ReleaseMenuKey() {
    if (CaptureHoldPolls > 0) {
        CaptureReleaseWaits = 1;
    } else {
        MainWindow.MenuKeyCapture = 0;
    }
}

// The game's key number of a key message: the scan code, +0x80 for an extended key.
int KeyNumberOf(intptr_t lParam) {
    const auto l = static_cast<uint32_t>(lParam);
    return static_cast<int>(((l >> 16) & 0x7Fu) | ((l & sys::kKeyExtendedBit) != 0 ? 0x80u : 0u));
}

// F10 and Alt open no system menu; Alt+Return asks for a display reset once the films are over,
// and its Return is no key press of the game's (the menu would activate its focused item).
bool SystemKeyTaken(uintptr_t wParam, intptr_t lParam) {
    if (wParam == sys::VK_F10 || wParam == sys::VK_MENU) return true;
    if (wParam == sys::VK_RETURN && DisplayMode.DisplayBpp == 16 &&
        MainWindow.IntroFilmsDone != 0) {
        MainWindow.DisplayResetPending = 1;
        // A held key's repeats bring no press.
        if ((static_cast<uint32_t>(lParam) & sys::kKeyPreviousBit) == 0)
            SkipKeyPress(KeyNumberOf(lParam));
    }
    return false;
}

// A full-screen game is not sized, moved, minimised or maximised, nor the monitor powered down.
bool SystemCommandRefused(uintptr_t wParam) {
    using namespace sys;
    return (wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MINIMIZE ||
            wParam == SC_MAXIMIZE || wParam == SC_MONITORPOWER) &&
           FullScreen();
}

// Signed: the window layer has already mapped and clamped them to the game area.
void TrackMouse(intptr_t lParam) {
    MainWindow.MouseX = static_cast<int16_t>(lParam & 0xFFFF);
    MainWindow.MouseY = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
}

}  // namespace

intptr_t MainWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace sys;
    const unsigned low = static_cast<unsigned>(wParam & 0xFFFF);
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_MOVE:
        case WM_ERASEBKGND:
            if (RepaintWhileInactive()) return 0;
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
                DeactivateForSize();
            } else {
                ActivateForSizeOrLoop();
            }
            break;
        case WM_ACTIVATE:
            WindowProcServices.setInputActive(low == 0 ? 0 : 1);
            break;
        case WM_CLOSE:
            if (MainWindow.QuitConfirmed == 0) {
                TraceCloseRequest(false);
                return 1;
            }
            TraceCloseRequest(true);
            break;
        case WM_ACTIVATEAPP:
            if (low == 0) {
                DeactivateApp();
            } else {
                ActivateApp();
            }
            break;
        case WM_SETCURSOR:
            ApplyCursorRule();
            return 1;
        case WM_GETMINMAXINFO:
            if (FixTrackSize(lParam)) return 0;
            break;
        case WM_DISPLAYCHANGE:
            RequestRefreshMeasure();
            WindowProcServices.setInputActive(0);
            WindowProcServices.setInputActive(1);
            break;
        case WM_NCLBUTTONDOWN:
        case WM_ENTERMENULOOP:
        case WM_ENTERSIZEMOVE:
            DeactivateForLoop();
            break;
        case WM_EXITMENULOOP:
        case WM_CAPTURECHANGED:
        case WM_EXITSIZEMOVE:
            ActivateForSizeOrLoop();
            break;
        case WM_KEYDOWN:
            CaptureMenuKey(wParam, lParam);
            break;
        case WM_KEYUP:
            ReleaseMenuKey();
            break;
        case WM_SYSKEYDOWN:
            if (SystemKeyTaken(wParam, lParam)) return 1;
            break;
        case WM_SYSCOMMAND:
            if (SystemCommandRefused(wParam)) return 1;
            break;
        case WM_MOUSEMOVE:
            TrackMouse(lParam);
            break;
        case WM_LBUTTONDOWN:
            PressButton(1);
            break;
        case WM_LBUTTONUP:
            ReleaseOrWait(1);
            break;
        case WM_RBUTTONDOWN:
            PressButton(2);
            break;
        case WM_RBUTTONUP:
            ReleaseOrWait(2);
            break;
        case WM_FILMNOTIFY:
            if (WindowProcServices.filmEvents) WindowProcServices.filmEvents();
            break;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void UpdateCursorInWindow() {
    if (FullScreen() || !Windowed()) {
        MainWindow.CrosshairInWindow = 1;
        return;
    }
    if (CursorCheckCount % 10 == 0) {
        if (sys::CursorInClientArea()) {
            MainWindow.CrosshairInWindow = 1;
        } else {
            // A button released outside the window would otherwise keep firing.
            MainWindow.CrosshairInWindow = 0;
            MainWindow.LeftButtonHeld = 0;
            MainWindow.RightButtonHeld = 0;
        }
    }
    CursorCheckCount += 1;
}

void AgeWindowLatches() {
    for (int mask = 1; mask <= 2; ++mask) {
        uint8_t& polls = ButtonHoldPolls[mask - 1];
        if (polls > 0) polls -= 1;
        if (polls == 0 && ButtonReleaseWaits[mask - 1]) ReleaseButton(mask);
    }
    if (CaptureHoldPolls > 0) CaptureHoldPolls -= 1;
    if (CaptureHoldPolls == 0 && CaptureReleaseWaits) {
        MainWindow.MenuKeyCapture = 0;
        CaptureReleaseWaits = 0;
    }
}

void RequestRefreshMeasure() {
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
}

void ResetWindowProcState() {
    ButtonHoldPolls = {};
    ButtonReleaseWaits = {};
    CaptureHoldPolls = CaptureReleaseWaits = 0;
    MainWindow = MainWindowState{};
    CursorMessageCount = 0;
    CursorCheckCount = 0;
    WindowProcServices = DefaultWindowProcCalls();
}
