#include "frontend/panels.h"

#include "game/level_flow.h"
#include "game/logic_step.h"

// minimal until its module lands: no panel is ever open.
uint8_t HighScoreBoardShown = 0;
uint8_t LevelStatsActive = 0;
uint8_t WeaponChooserOpen = 0;
uint8_t LevelEndLock = 0;

void PollHighScoreBoard() {}
void PollScreenPanels() {}
void PollLevelStats() {}
// minimal until its module lands: the game-over screen is the state alone.
void OpenGameOver() { AppState = StateGameOver; }
void CloseWeaponChooser() {}
// minimal until its module lands
void CycleDemoPanels() {}
void DrawActivePanel() {}
void ReturnToMenuFromNetGame() {}
int StatisticsOpened = 0;
uint8_t LevelResultsShown = 0;
void EnterLevelEndHud(int) {}
// The statistics run for 1000 ticks unless clicked away.
void OpenStatistics() {
    StatisticsOpened += 1;
    AppState = StateLevelPanels;
    LevelStatsActive = 1;
    LevelStatsResult = 0;
    StatsEndTick = GameTick + 1000;
}
uint8_t TimeUpFollowUp = 0;
int DemoBannerOpened = 0;
int HighScoreTableOpened = -1;
void FillHighScoreBoardA() {}
void FillHighScoreBoardB() {}
void OpenHighScoreTable(int table) { HighScoreTableOpened = table; }
void OpenDemoBanner() { DemoBannerOpened += 1; }
void HideLevelStatsOnce() {}
void LevelStatsScreen::Draw() {}
