#include "platform/display_state.h"

int DisplayModeFlags = 0;
int DisplayBpp = 0;
int DisplayCreated = 0;
int DisplayBusy = 0;
int64_t FrameScheduleTime = 0;
int RefreshMeasurePending = 0;
