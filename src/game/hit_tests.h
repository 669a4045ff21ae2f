// Hit tests.
#pragma once

#include <cstdint>

extern uint8_t SplashPending;

void UpdateSplash();
