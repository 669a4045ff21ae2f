// The game HUD.
#pragma once

#include <cstdint>

// The level-end HUD is up (the weapon panel is hidden then).
extern uint8_t LevelEndHudActive;

class GameHud {
public:
    static void Draw();
};
// Once per rendered frame.
void UpdateHudClock();
