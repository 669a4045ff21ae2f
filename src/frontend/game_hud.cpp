#include "frontend/game_hud.h"

// minimal until its module lands
uint8_t LevelEndHudActive = 0;
void GameHud::Draw() {}
void UpdateHudClock() {}
