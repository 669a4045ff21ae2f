// The post-level panels, the game-over screen and the demo cycle: one panel at a time over a
// capture of the last frame (time up, level results, match results, game over, statistics,
// name entry, high-score board, demo banner, credits), opened, polled every logic step,
// chained and drawn. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The panel the render step draws: 0 none (play goes on), 1 menu, 2 high-score board,
// 3 statistics, 4 name entry, 5 time up, 6 level results, 7 demo banner, 8 credits.
extern int ActivePanel;
constexpr int kPanelNone = 0, kPanelMenu = 1, kPanelBoard = 2, kPanelStatistics = 3,
              kPanelNameEntry = 4, kPanelTimeUp = 5, kPanelLevelResults = 6, kPanelDemoBanner = 7,
              kPanelCredits = 8;
// Sets ActivePanel (traced as "panel N" when it changes).
void SetActivePanel(int panel);

// Shown flags.
extern uint8_t HighScoreBoardShown;
extern uint8_t LevelStatsActive;
extern uint8_t WeaponChooserOpen;
extern uint8_t LevelEndLock;
extern uint8_t TimeUpPanelShown;
extern uint8_t LevelResultsShown;
extern uint8_t MatchResultsShown;
extern uint8_t DemoBannerShown;
extern uint8_t NameEntryPending;

// A result banner closes by itself this many UI ticks after it opened.
constexpr uint64_t kResultBannerTicks = 480;
extern uint64_t TimeUpPanelDeadline;
extern uint64_t LevelResultsDeadline;
extern uint64_t MatchResultsDeadline;
// The last non-zero answers of the panels' Run.
extern int TimeUpResult;
extern int LevelResultsResult;
extern int MatchResultsResult;
extern int DemoBannerResult;
extern int HighScoreBoardResult;
extern int CreditsResult;

// Play resumes in the same level after the results banner.
extern uint8_t ContinueAfterResults;
// A script ended the level without a score for the table: the time-up panel follows the
// results banner.
extern uint8_t TimeUpFollowUp;
// What follows the board once it has flown out.
enum class BoardFollowUp { DemoBanner, FadeToMenu, MenuFliesIn };
extern BoardFollowUp HighScoreBoardFollowUp;
extern uint8_t DemoBannerClosedByInput;
extern int16_t DemoCycleCounter;
extern uint8_t NextDemoLevelRequest;
extern uint8_t LevelStatsHidden;
// The name entry's dialog could not open: it counts as cancelled with the preset name.
extern uint8_t NameEntryFailed;

// The name input, as the panels call it; tests answer in its place. The getter answers 0 while
// the input is open, then once 1 (OK, the text copied) or -1 (cancelled).
struct NameEntryDialogCalls {
    int (*show)(const char* title, const char* text, int maxLength);
    int (*result)(char* text, size_t size);
};
extern NameEntryDialogCalls NameEntryDialog;
NameEntryDialogCalls DefaultNameEntryDialog();
constexpr int kNameEntryMaxChars = 10;

// The skip key (key slot 5 of the settings).
int SkipKey();

void PollHighScoreBoard();
void PollScreenPanels();
void PollLevelStats();
void CycleDemoPanels();
void DrawActivePanel();
// Closes the chooser: its icons fly out, the world runs again and edge scrolling is back.
void CloseWeaponChooser();
// The chooser's state as CloseWeaponChooser leaves it, without moving the icons (a take).
void LeaveWeaponChooser();
void RecordFinalScore();

// The level-end HUD: the scores kept (mode 3) or the HUD hidden (mode 2); input is locked.
void EnterLevelEndHud(int keepScores);
// The HUD's end mode alone.
void SwitchHudToEndMode(int keepScores);

void OpenTimeUpPanel();
void OpenLevelResults();
// The results banner of a level that goes on afterwards.
void OpenIntermissionResults();
void OpenMatchResults();
void OpenGameOver();
void OpenDemoBanner();
void OpenNameEntry();
// The statistics screen over a capture of the last frame; the level flow ends it at
// StatsEndTick.
void OpenStatistics();
// The board of table 0..3 (A, B local; C, D from the server), filled beforehand.
void OpenHighScoreTable(int table);
// The board flies out by one of its two exits, chosen at random.
void HideHighScoreBoard();
// The statistics fly out, once per showing.
void HideLevelStatsOnce();
// The main menu's credits item; closing them brings the menu back at "Menu_00".
void OpenCredits();
void CloseCredits();
// ScreenBanner::Run whose answer (the type that has flown out) becomes the result of the panel
// of that type, whichever caller's call saw the fly-out end: a close request or a frozen step's
// run can be that call, and the banner answers once.
int RunScreenBanner(int flags);
void CloseTimeUpPanel();
void CloseLevelResults();
void CloseMatchResults();
void CloseDemoBanner();
void ClearTimeUpFlag();
void ClearLevelResultsFlag();
void ClearMatchResultsFlag();
void ClearDemoBannerFlag();
// Level start: the crosshair and the level end no longer held by the boss's end.
void ClearLevelEndLock();

// The panels as the program starts (tests).
void ResetPanelsState();
