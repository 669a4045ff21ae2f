#include "game/element_update.h"

// minimal until its module lands: the fall states do nothing.
void RegisterFallHandlers() {}
