/*
 * Defines the one shared frame store; all slots start out zeroed.
 */
#include "graphics/frame_table.h"

FrameStoreState FrameStore;
