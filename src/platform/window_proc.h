// The main window's procedure: activation, mouse state, key capture for the key-binding
// menu, cursor visibility, window size limits, Alt+Return and the close request.
#pragma once

#include <cstdint>

// The main window (the SDL window; null on the null back end). Its own global: it is the
// window's handle, which no reset of the procedure's state lets go of.
extern void* AppWin;

struct MainWindowState {
    int MouseX = 0;
    int MouseY = 0;
    int MouseButtons = 0;
    int LeftButtonHeld = 0;
    int RightButtonHeld = 0;
    int CursorOverWindow = 0;
    uint8_t CrosshairInWindow = 1;
    int MenuKeyCapture = 0;
    int AppActive = 0;

    // Flags between the procedure and the logic step, which clears them at a new start: the
    // refresh rate applied, the quit confirmed (a close request is then accepted), an
    // Alt+Return display reset asked for, the intro films over.
    uint8_t FrameRateApplied = 0;
    uint8_t QuitConfirmed = 0;
    uint8_t DisplayResetPending = 0;
    uint8_t IntroFilmsDone = 0;
};
extern MainWindowState MainWindow;
// The refresh rate measured again at the next frame, and applied again after it.
void RequestRefreshMeasure();

intptr_t MainWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Run by the logic step: keeps the crosshair flag and the held buttons honest when the
// cursor leaves a windowed game.
void UpdateCursorInWindow();
// Run by the end-of-step poll: a quick click's press holds its button down until a step and
// the fire mapping after its poll have seen it, and a tapped key's press holds its capture for
// the key-binding menu through one step; then their release (which came before) takes effect.
void AgeWindowLatches();

// The services the procedure reaches, as one table so tests can record the calls in order.
// Those of the modules above this one (the game's pause, the sound engine's suspension, the
// film player, the repaint) do nothing until start-up binds them.
struct WindowProcCalls {
    void (*pauseOnDeactivate)();
    void (*pauseTimers)(int active);
    void (*setInputActive)(int state);
    void (*soundSuspendAll)(int active);
    void (*filmOnActivate)(int activation);
    uint8_t (*getLastKey)();
    // A frame while the window is moved or uncovered, and the film's notification.
    void (*repaint)() = nullptr;
    void (*filmEvents)() = nullptr;
};
extern WindowProcCalls WindowProcServices;
WindowProcCalls DefaultWindowProcCalls();
// Back to the start-up state (tests).
void ResetWindowProcState();
