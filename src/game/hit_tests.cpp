#include "game/hit_tests.h"

// minimal until its module lands.
uint8_t SplashPending = 0;

void UpdateSplash() {}
