// Frame pacing: when the view is presented and when the logic callback runs, on the
// time-stamp clock; vsync-locked, timer mode or loading pacing.
#pragma once

#include <cstdint>

#include "platform/display_state.h"

using FrameCallbackFn = void (*)();

// Measured refresh rate, or the rate of timer mode (Hz).
extern int RefreshRate;
extern int32_t FramePeriodTicks;
// From this long after the last present, vsync-locked pacing waits for the vertical blank.
extern int32_t VsyncWindowTicks;
extern int VsyncLocked;
// Late frames and logic calls without a frame, less presents made in time; above 150 ends
// vsync-locked pacing.
extern int LateFrameCount;
// FrameScheduleTime, RefreshMeasurePending and DisplayBusy stand in platform/display_state.h.
extern int64_t LogicScheduleTime;
extern int64_t SecondEndTime;
extern int PresentsThisSecond;
extern int LogicCallsThisSecond;
// Logic calls of loading pacing since the program started; odd ones present.
extern int LoadingCallCount;
extern FrameCallbackFn FrameCallback;
// Set by the level flow while a level loads; pacing only reads it.
extern int LoadingPacing;
// Set for a scripted run: no present is skipped for lateness, so every logic call meets a
// frame and a key press the frame reads (F12) is never lost on a loaded machine.
extern int PresentEveryCall;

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
