/*
 * Holds the Play object that every level reader shares, and finds level numbers inside names.
 */
#include "level/play_state.h"

#include <cstdio>
#include <cstring>

PlayState Play;

bool NameHoldsLevelDigits(const char* name, int level) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", level);
    return name != nullptr && std::strstr(name, digits) != nullptr;
}

void ResetPlayState() {
    Play = PlayState{};
}
