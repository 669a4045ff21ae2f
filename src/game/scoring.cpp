#include "game/scoring.h"

// minimal until its module lands.
int Score = 0;
uint64_t AutoHitDeadline = 0;
