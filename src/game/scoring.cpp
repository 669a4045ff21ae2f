#include "game/scoring.h"

int RoundPoints(int points) {
    int value = points > 10000 ? points - 10000 : points;
    int rounded = value / 5 * 5;
    if (rounded <= 0) rounded = 5;
    return points > 10000 ? rounded + 10000 : rounded;
}
