// Scoring.
#pragma once

// Points rounded down to a multiple of 5, at least 5; the 10000 marker is kept.
int RoundPoints(int points);
