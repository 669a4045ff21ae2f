#include "game/scoring.h"

// minimal until its module lands.
int Score = 0;
uint64_t AutoHitDeadline = 0;

int RoundPoints(int points) {
    int value = points > 10000 ? points - 10000 : points;
    int rounded = value / 5 * 5;
    if (rounded <= 0) rounded = 5;
    return points > 10000 ? rounded + 10000 : rounded;
}
