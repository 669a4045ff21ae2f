#include "frontend/game_hud.h"

#include <cstdio>
#include <cstring>

#include "frontend/panels.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/play_rules.h"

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
namespace {
int TimeUpStage = 0;  // 0 the clock runs, 1 its end has been shown
}  // namespace

// The classic clock runs down to -1: then the level-end HUD, and from the next frame on the
// time-up panel. No script command ends a level yet, so only the clock does.
void UpdateHudClock() {
    const int clock = LevelClock.load();
    if (clock >= 0) {
        const int m = clock / 60;
        const int s = clock % 60;
        char text[16];
        std::snprintf(text, sizeof text, s < 10 ? "%d:0%d" : "%d:%d", m, s);
        if (clock != LastShownClock) {
            GameHud::SetTimer(text);
            LastShownClock = clock;
        }
        TimeUpStage = 0;
        return;
    }
    if (TimeUpStage == 0) {
        TimeUpStage = 1;
        EnterLevelEndHud(1);
        return;
    }
    if (AlarmPlaying) StopAlarm();
    // minimal until its module lands: the bonus level's own ending (its "SO_END" piece).
    if (LevelNumber == BonusLevel) return;
    LevelTimeUp = 1;
    TimeUpFollowUp = 0;
    if (!TimeUpPanelShown) OpenTimeUpPanel();
}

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
