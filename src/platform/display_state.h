// The display's mode and the pacing flags that the window procedure reads and sets. The display
// and frame pacing own them (graphics/display.h, graphics/frame_pacing.h include this); they
// are kept here, below graphics, for the procedure.
#pragma once

#include <cstdint>

// kWindowed or kFullScreen.
constexpr int kWindowed = 1;
constexpr int kFullScreen = 2;
// The display's part (graphics/display.h).
struct DisplayModeState {
    int DisplayModeFlags = 0;
    int DisplayBpp = 0;
    int DisplayCreated = 0;
};
extern DisplayModeState DisplayMode;

// Frame pacing's part (graphics/frame_pacing.h), reset with the pacing state.
struct PacingFlagsState {
    // Re-entrancy guard of the display on the main thread.
    int DisplayBusy = 0;
    // Time of the last scheduled present (loading: of the last logic call); 0 restarts the
    // schedule.
    int64_t FrameScheduleTime = 0;
    // Set by anyone who wants the refresh rate measured again; FrameTick measures and clears it.
    int RefreshMeasurePending = 0;
};
extern PacingFlagsState PacingFlags;
