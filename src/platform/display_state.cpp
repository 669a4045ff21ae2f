/*
 * Holds the shared display and pacing state, all zero at start.
 */
#include "platform/display_state.h"

DisplayModeState DisplayMode;
PacingFlagsState PacingFlags;
