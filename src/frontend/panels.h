// The post-level panels, the game-over screen and the demo cycle: one panel at a time over a
// capture of the last frame (time up, level results, match results, game over, statistics,
// name entry, high-score board, demo banner, credits), opened, polled every logic step,
// chained and drawn. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The panels by number (ActivePanel).
constexpr int kPanelNone = 0, kPanelMenu = 1, kPanelBoard = 2, kPanelStatistics = 3,
              kPanelNameEntry = 4, kPanelTimeUp = 5, kPanelLevelResults = 6, kPanelDemoBanner = 7,
              kPanelCredits = 8;
// A result banner closes by itself this many UI ticks after it opened.
constexpr uint64_t kResultBannerTicks = 480;
// What follows the board once it has flown out.
enum class BoardFollowUp { DemoBanner, FadeToMenu, MenuFliesIn };

struct PanelsState {
    // The panel the render step draws: 0 none (play goes on), 1 menu, 2 high-score board,
    // 3 statistics, 4 name entry, 5 time up, 6 level results, 7 demo banner, 8 credits.
    int ActivePanel = 0;

    // Shown flags.
    uint8_t HighScoreBoardShown = 0;
    uint8_t LevelStatsActive = 0;
    uint8_t WeaponChooserOpen = 0;
    uint8_t LevelEndLock = 0;
    uint8_t TimeUpPanelShown = 0;
    uint8_t LevelResultsShown = 0;
    uint8_t MatchResultsShown = 0;
    uint8_t DemoBannerShown = 0;
    uint8_t NameEntryPending = 0;

    uint64_t TimeUpPanelDeadline = 0;
    uint64_t LevelResultsDeadline = 0;
    uint64_t MatchResultsDeadline = 0;
    // The last non-zero answers of the panels' Run.
    int TimeUpResult = 0;
    int LevelResultsResult = 0;
    int MatchResultsResult = 0;
    int DemoBannerResult = 0;
    int HighScoreBoardResult = 0;
    int CreditsResult = 0;

    // Play resumes in the same level after the results banner.
    uint8_t ContinueAfterResults = 0;
    // A script ended the level without a score for the table: the time-up panel follows the
    // results banner.
    uint8_t TimeUpFollowUp = 0;
    // What follows the board once it has flown out.
    BoardFollowUp HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
    uint8_t DemoBannerClosedByInput = 0;
    int16_t DemoCycleCounter = 0;
    uint8_t NextDemoLevelRequest = 0;
    uint8_t LevelStatsHidden = 0;
    // The name entry's dialog could not open: it counts as cancelled with the preset name.
    uint8_t NameEntryFailed = 0;
};
extern PanelsState Panels;

// Sets ActivePanel (traced as "panel N" when it changes).
void SetActivePanel(int panel);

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
