// The display's mode and the pacing flags that the window procedure reads and sets. The display
// and frame pacing own them (graphics/display.h, graphics/frame_pacing.h include this); they
// are kept here, below graphics, for the procedure.
#pragma once

#include <cstdint>

// kWindowed or kFullScreen.
constexpr int kWindowed = 1;
constexpr int kFullScreen = 2;
extern int DisplayModeFlags;
extern int DisplayBpp;
extern int DisplayCreated;
// Re-entrancy guard of the display on the main thread.
extern int DisplayBusy;

// Time of the last scheduled present (loading: of the last logic call); 0 restarts the schedule.
extern int64_t FrameScheduleTime;
// Set by anyone who wants the refresh rate measured again; FrameTick measures and clears it.
extern int RefreshMeasurePending;
