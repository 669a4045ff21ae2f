/*
 * Defines the single ApplicationState object that the program's screens share.
 */
#include "game/app_state.h"

ApplicationState App;
