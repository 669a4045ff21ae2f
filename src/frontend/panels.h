// The post-level panels, the game-over screen and the demo cycle.
#pragma once

#include <cstdint>

extern uint8_t HighScoreBoardShown;
extern uint8_t LevelStatsActive;
extern uint8_t WeaponChooserOpen;
extern uint8_t LevelEndLock;
// The level-results banner is up.
extern uint8_t LevelResultsShown;

void PollHighScoreBoard();
void PollScreenPanels();
void PollLevelStats();
void OpenGameOver();
// Closes the chooser: its icons fly out, the world runs again and edge scrolling is back.
void CloseWeaponChooser();
// The chooser's state as CloseWeaponChooser leaves it, without moving the icons (a take).
void LeaveWeaponChooser();
void CycleDemoPanels();
void DrawActivePanel();

// The panel the render step draws: 0 none (play goes on), 1 menu, 2 high-score board,
// 3 statistics, 4 name entry, 5 time up, 6 level results, 7 demo banner, 8 credits.
extern int ActivePanel;

// The level-end HUD: the scores kept (mode 3) or the HUD hidden (mode 2); input is locked.
void EnterLevelEndHud(int keepScores);
// The HUD's end mode alone.
void SwitchHudToEndMode(int keepScores);

// The time-up banner is up, and the UiTick at which it would close by itself (minimal until
// its module lands: nothing polls the panel yet, so it stays up).
extern uint8_t TimeUpPanelShown;
extern uint64_t TimeUpPanelDeadline;
void OpenTimeUpPanel();

// minimal until its module lands: the results banner of a level that goes on afterwards,
// counted for the callers' tests.
extern int IntermissionResultsOpened;
void OpenIntermissionResults();
// minimal until its module lands
extern int StatisticsOpened;  // times the statistics were opened
void OpenStatistics();
// A script ended the level without a score for the table: the time-up panel follows the
// results banner.
extern uint8_t TimeUpFollowUp;
// minimal until its module lands: the demo's boards and banner, the statistics screen.
extern int DemoBannerOpened;
extern int HighScoreTableOpened;  // the table asked for last, -1 none
void OpenHighScoreTable(int table);
void OpenDemoBanner();
void HideLevelStatsOnce();
class LevelStatsScreen {
public:
    static void Draw();
};
