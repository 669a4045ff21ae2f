#include "frontend/game_hud.h"

#include <cstdio>
#include <cstring>

// minimal until its module lands: the rows keep what they were given; nothing is drawn.
uint8_t LevelEndHudActive = 0;
std::array<HudRowRecord, HudPlayerRows> HudRows{};
int HudUpdateCount = 0;
int HudBonusDrains = 0;
int HudSetScoreCount = 0;
int HudMode = 0;
int HudSetModeCount = 0;
int HudNumber = 0;
namespace {
int BonusMeterValue = 0;
}  // namespace

void GameHud::Draw() {}
int LastShownClock = 0;
void UpdateHudClock() {}

void GameHud::SetScore(int score, int gain, int player) {
    HudRowRecord& row = HudRows[static_cast<size_t>(player & 3)];
    row.score = score;
    row.gain = gain;
    HudSetScoreCount += 1;
}
void GameHud::SetPlayerState(int player, int state) {
    HudRows[static_cast<size_t>(player & 3)].state = state;
}
void GameHud::SetPlayerName(int player, const char* name) {
    HudRowRecord& row = HudRows[static_cast<size_t>(player & 3)];
    std::strncpy(row.name, name ? name : "", HudNameMax);
    row.name[HudNameMax] = '\0';
}
void GameHud::Update(int) { HudUpdateCount += 1; }
void GameHud::SetMode(int mode) {
    HudMode = mode;
    HudSetModeCount += 1;
}
void GameHud::SetNumber(int n) { HudNumber = n; }
void GameHud::AddBonus(int delta) {
    if ((BonusMeterValue < 9 && delta > 0) || (BonusMeterValue > 0 && delta < 0))
        BonusMeterValue += delta;
    if (BonusMeterValue > 9) BonusMeterValue = 9;
    if (BonusMeterValue < 0) BonusMeterValue = 0;
}
void GameHud::DrainBonus() {
    HudBonusDrains += 1;
    BonusMeterValue = 0;
}
void GameHud::ResetBonus() { BonusMeterValue = 0; }
int GameHud::BonusMeter() { return BonusMeterValue; }

// minimal until its module lands
int HudOpenCount = 0;
char HudTimerText[16] = {};
void GameHud::Open(int, int, const void*, int mode, const char* clock, int, int) {
    HudOpenCount += 1;
    HudMode = mode;
    GameHud::SetTimer(clock);
}
void GameHud::SetTimer(const char* text) {
    std::snprintf(HudTimerText, sizeof HudTimerText, "%s", text != nullptr ? text : "");
}
