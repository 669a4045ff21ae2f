// Scoring.
#pragma once

#include <cstdint>

extern int Score;
extern uint64_t AutoHitDeadline;
