// Frame pacing: when the view is presented and when the logic callback runs, on the
// time-stamp clock; vsync-locked, timer mode or loading pacing.
#pragma once

#include <cstdint>

#include "platform/display_state.h"

using FrameCallbackFn = void (*)();

struct PacingState {
    // Measured refresh rate, or the rate of timer mode (Hz).
    int RefreshRate = 0;
    int32_t FramePeriodTicks = 0;
    // From this long after the last present, vsync-locked pacing waits for the vertical blank.
    int32_t VsyncWindowTicks = 0;
    int VsyncLocked = 0;
    // Late frames and logic calls without a frame, less presents made in time; above 150 ends
    // vsync-locked pacing.
    int LateFrameCount = 0;
    // FrameScheduleTime, RefreshMeasurePending and DisplayBusy stand in platform/display_state.h.
    int64_t LogicScheduleTime = 0;
    int64_t SecondEndTime = 0;
    int PresentsThisSecond = 0;
    int LogicCallsThisSecond = 0;
    // Logic calls of loading pacing since the program started; odd ones present.
    int LoadingCallCount = 0;
    // Set by the level flow while a level loads; pacing only reads it.
    int LoadingPacing = 0;
    // Set for a scripted run: no present is skipped for lateness, so every logic call meets a
    // frame and a key press the frame reads (F12) is never lost on a loaded machine.
    int PresentEveryCall = 0;
};
extern PacingState Pacing;
// Its own global: the call start-up installs, which the pacing reset keeps.
extern FrameCallbackFn FrameCallback;

// What pacing asks of the display. Defaults to the display's own functions; tests replace them.
struct PacingDisplayHooks {
    int (*presentFrame)(int reason);
    int (*testCooperativeLevel)();
    int (*hasPrimarySurface)();
    int (*queryVerticalBlank)();  // 1 in blank, 0 not, -1 not available
    void (*lockPrimary)();
    void (*unlockPrimary)();
};
extern PacingDisplayHooks PacingDisplay;
PacingDisplayHooks DefaultPacingDisplayHooks();
// The pacing state back to the start-up state: no rate measured, no schedule, nothing
// counted, no request or guard set. The display hooks and the callback stay (tests).
void ResetFramePacing();
// The level is loaded: pacing runs at the frame rate again.
void StopLoadingPacing();

void FrameTick();
// How long from now until FrameTick has something to do (0: at once), in time-stamp ticks;
// the main loop sleeps that long rather than call it in a spin.
int64_t FrameTicksUntilDue();
void DetectRefreshRate();
int SetFrameRate(int hz);
// Ticks between two starts of the vertical blank; 0 when the display reports no vertical blank
// or a poll takes longer than 100 ms.
int32_t MeasureRefreshTicks();
void LockPrimarySurface();
void UnlockPrimarySurface();
