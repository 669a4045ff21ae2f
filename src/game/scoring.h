// Scoring.
#pragma once

#include <cstdint>

extern int Score;
extern uint64_t AutoHitDeadline;

// Points rounded down to a multiple of 5, at least 5; the 10000 marker is kept.
int RoundPoints(int points);
