#include "graphics/frame_pacing.h"

// minimal until its module lands.
int RefreshRate = 0;
int VsyncLocked = 0;
int RefreshMeasurePending = 0;
int DisplayBusy = 0;
int64_t FrameScheduleTime = 0;
FrameCallbackFn FrameCallback = nullptr;
int LoadingPacing = 0;

void FrameTick() {}
void DetectRefreshRate() { RefreshRate = 60; }
int SetFrameRate(int) { return 1; }
int32_t MeasureRefreshTicks() { return 0; }
