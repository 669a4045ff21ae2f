#include "frontend/game_hud.h"

#include <cstdio>
#include <cstring>

#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "level/elements.h"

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
// 0 the clock runs, 1 its end has been shown, 2 the bonus level's own ending has begun.
int TimeUpStage = 0;
}  // namespace

void UpdateHudClock() {
    const int clock = LevelClock.load();
    if (clock >= 0 && !ClassicOverSeen) {
        if (GameMode == 1 && clock <= 10 && !AlarmPlaying && LevelClockRunning) StartAlarm();
        const int m = clock / 60;
        const int s = clock % 60;
        char text[16];
        std::snprintf(text, sizeof text, s < 10 ? "%d:0%d" : "%d:%d", m, s);
        if (clock != LastShownClock) {
            GameHud::SetTimer(text, clock);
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
    if (LevelNumber == BonusLevel) {
        // The bonus level ends by its own closing piece, once.
        if (TimeUpStage == 1) {
            TimeUpStage = 2;
            const int end = FindElementByName("SO_END");
            if (end >= 0) {
                Elements[static_cast<size_t>(end)].sequenceNumber = 1;
                Elements[static_cast<size_t>(end)].recipeFrame = 0;
            }
            SavedSecondsPlayed = ClassicSecondsPlayed.load() - 1;
        }
        return;
    }
    LevelTimeUp = 1;
    TimeUpFollowUp = ClassicOverSeen && Score <= HighScoreEntryThreshold ? 1 : 0;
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
int HudClockFrame = 0;
int HudClockStyle = 0;
int HudTimerFlashes = 0;
void GameHud::Open(int, int, const void*, int mode, const char* clock, int, int) {
    HudOpenCount += 1;
    HudMode = mode;
    HudClockFrame = HudClockStyle = 0;
    std::snprintf(HudTimerText, sizeof HudTimerText, "%s", clock != nullptr ? clock : "");
}
// The hand moves once a second; the last ten seconds switch to the warning frames.
void GameHud::SetTimer(const char* text, int seconds) {
    std::snprintf(HudTimerText, sizeof HudTimerText, "%s", text != nullptr ? text : "");
    HudClockStyle = 0;
    if (seconds > 10) {
        HudClockFrame = (HudClockFrame + 1) % 12;
        if (seconds % 30 == 0) HudTimerFlashes += 1;
    } else {
        HudClockStyle = 12;
    }
}
