#include "game/hidden_targets.h"

// minimal until its module lands: nothing is counted yet.
void RaiseHiddenTarget(int) {}
