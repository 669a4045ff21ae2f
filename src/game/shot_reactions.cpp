#include "game/shot_reactions.h"

// minimal until its module lands: no reaction beyond the shot event.
void ReactToShot(int) {}
