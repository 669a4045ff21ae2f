#include "level/play_state.h"

std::atomic<int32_t> LevelNumber{-1};
std::atomic<int32_t> GameMode{0};
uint8_t BonusFromArcade = 0;
uint8_t SinglePlayerFlag = 1;
