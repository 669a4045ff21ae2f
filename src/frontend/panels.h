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
// The statistics screen over a capture of the last frame; the level flow ends it at
// StatsEndTick.
void OpenStatistics();
// A script ended the level without a score for the table: the time-up panel follows the
// results banner.
extern uint8_t TimeUpFollowUp;
// minimal until its module lands: the demo banner.
extern int DemoBannerOpened;
// The board of table 0..3 (A, B local; C, D from the server), filled beforehand.
void OpenHighScoreTable(int table);
// The board flies out by one of its two exits, chosen at random.
void HideHighScoreBoard();
void OpenDemoBanner();
// The statistics fly out, once per showing.
void HideLevelStatsOnce();

// What follows the board once it has flown out.
enum class BoardFollowUp { DemoBanner, FadeToMenu, MenuFliesIn };
extern BoardFollowUp HighScoreBoardFollowUp;
extern int HighScoreBoardResult;  // the last non-zero answer of the board's Run
extern uint8_t NextDemoLevelRequest;
extern uint8_t LevelStatsHidden;

// Sets ActivePanel (traced as "panel N" when it changes).
void SetActivePanel(int panel);
// The skip key (key slot 5 of the settings).
int SkipKey();
// The panels as the program starts (tests).
void ResetPanelsState();
