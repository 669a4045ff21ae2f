#include "game/hidden_targets.h"

// minimal until its module lands: the hidden-target counters and their bonuses.
void RaiseHiddenTarget(int) {}
