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
void CloseWeaponChooser();
void CycleDemoPanels();
void DrawActivePanel();
void ReturnToMenuFromNetGame();

// minimal until its module lands
extern int StatisticsOpened;  // times the statistics were opened
void EnterLevelEndHud(int keepScores);
void OpenStatistics();
// The time-up panel's follow-up is due.
extern uint8_t TimeUpFollowUp;
// minimal until its module lands: the demo's boards and banner, the statistics screen.
extern int DemoBannerOpened;
extern int HighScoreTableOpened;  // the table asked for last, -1 none
void FillHighScoreBoardA();
void FillHighScoreBoardB();
void OpenHighScoreTable(int table);
void OpenDemoBanner();
void HideLevelStatsOnce();
class LevelStatsScreen {
public:
    static void Draw();
};
