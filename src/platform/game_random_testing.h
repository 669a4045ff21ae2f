// Test-only control of the clock behind RunSeed.
#pragma once

#include <cstdint>

using WallClockSecondsFn = int64_t (*)();
// nullptr puts the system clock back.
void SetWallClockSeconds(WallClockSecondsFn clock);
