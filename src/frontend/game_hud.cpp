#include "frontend/game_hud.h"

#include <cstring>

// minimal until its module lands: the rows keep what they were given; nothing is drawn.
uint8_t LevelEndHudActive = 0;
std::array<HudRowRecord, HudPlayerRows> HudRows{};
int HudUpdateCount = 0;
int HudBonusDrains = 0;

void GameHud::Draw() {}
void UpdateHudClock() {}

void GameHud::SetScore(int score, int gain, int player) {
    HudRowRecord& row = HudRows[static_cast<size_t>(player & 3)];
    row.score = score;
    row.gain = gain;
}
void GameHud::SetPlayerState(int player, int state) {
    HudRows[static_cast<size_t>(player & 3)].state = state;
}
void GameHud::SetPlayerName(int player, const char* name) {
    HudRowRecord& row = HudRows[static_cast<size_t>(player & 3)];
    std::strncpy(row.name, name ? name : "", HudNameMax);
    row.name[HudNameMax] = '\0';
}
void GameHud::Update() { HudUpdateCount += 1; }
void GameHud::DrainBonus() { HudBonusDrains += 1; }
