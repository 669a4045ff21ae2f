// Frame pacing: when the view is presented and when the logic callback runs, on the
// time-stamp clock; vsync-locked, timer mode or loading pacing.
#pragma once

#include <cstdint>

using FrameCallbackFn = void (*)();

extern int RefreshRate;
extern int VsyncLocked;
extern int RefreshMeasurePending;
extern int DisplayBusy;
// Time of the last scheduled present; 0 restarts the schedule.
extern int64_t FrameScheduleTime;
extern FrameCallbackFn FrameCallback;
// Set by the level flow while a level loads; pacing only reads it.
extern int LoadingPacing;

void FrameTick();
void DetectRefreshRate();
int SetFrameRate(int hz);
int32_t MeasureRefreshTicks();
