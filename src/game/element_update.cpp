#include "game/element_update.h"

// minimal until its module lands: no elements.
void UpdateAllElements() {}
