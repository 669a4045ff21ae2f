/*
 * Defines the one fire input state that its readers share.
 */
#include "game/fire_input.h"

FireInputState FireInput;
