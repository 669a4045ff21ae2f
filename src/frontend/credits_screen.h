// The credits screen.
#pragma once

#include <cstdint>

extern uint8_t CreditsShown;

class CreditsScreen {
public:
    static void Draw();
};
