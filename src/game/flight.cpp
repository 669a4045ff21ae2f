#include "game/element_update.h"

// minimal until its module lands: the flight states do nothing.
void RegisterFlightHandlers() {}
