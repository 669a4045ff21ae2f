#include "level/play_state.h"

#include <cstdio>
#include <cstring>

std::atomic<int32_t> LevelNumber{-1};
std::atomic<int32_t> GameMode{0};
uint8_t BonusFromArcade = 0;
uint8_t SinglePlayerFlag = 1;

bool NameHoldsLevelDigits(const char* name, int level) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", level);
    return name != nullptr && std::strstr(name, digits) != nullptr;
}
