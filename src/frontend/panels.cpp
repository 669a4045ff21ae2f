#include "frontend/panels.h"

#include "frontend/game_hud.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/screen_banner.h"
#include "game/background.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "platform/startup.h"
#include "platform/window_proc.h"

// minimal until its module lands: no panel is ever open.
uint8_t HighScoreBoardShown = 0;
uint8_t LevelStatsActive = 0;
uint8_t WeaponChooserOpen = 0;
uint8_t LevelEndLock = 0;

void PollHighScoreBoard() {}
// minimal until its module lands: the play state's HUD and banner steps; the demo shows no
// banner or boards yet, and a click on it goes back to the main menu, as it will from the demo
// banner.
void PollScreenPanels() {
    if (AppState == StatePlaying) {
        GameHud::Update();
        ScreenBanner::Run(0);
    }
    if ((AppState == StatePlaying || AppState == StateLevelPanels) && LevelStatsActive)
        PollLevelStats();
    if (DemoActive && LeftButtonHeld && AppState != StateFading) {
        AppState = StateFading;
        FadeTarget = 1;
        FadeStep = 0;
    }
    if (LevelStartFadeTicks.load() <= 0) UpdateNetworkMenu();
}
void PollLevelStats() {}
// minimal until its module lands: the game-over screen is the state alone.
void OpenGameOver() { AppState = StateGameOver; }
void CloseWeaponChooser() {}
// minimal until its module lands
void CycleDemoPanels() {}
void DrawActivePanel() {}
int StatisticsOpened = 0;
// minimal until its module lands
int IntermissionResultsOpened = 0;
void OpenIntermissionResults() { IntermissionResultsOpened += 1; }
uint8_t LevelResultsShown = 0;
int ActivePanel = 0;

void SwitchHudToEndMode(int keepScores) {
    GameHud::SetMode(keepScores ? 3 : 2);
    ScreenBanner::InitScorePopups(ScreenWidth, ScreenHeight);
}

void EnterLevelEndHud(int keepScores) {
    SwitchHudToEndMode(keepScores);
    LevelEndHudActive = 1;
    LevelEndLock = 1;
    if (GameMode == 1) LevelOver = 1;
}

uint8_t TimeUpPanelShown = 0;
uint64_t TimeUpPanelDeadline = 0;

// Shown over a capture of the last frame with the HUD on it. A session lost from here on no
// longer turns into the game-over screen.
void OpenTimeUpPanel() {
    StopAllSounds();
    IgnoreSessionLoss = 1;
    GameHud::Draw();
    CaptureBackBuffer();
    ScreenBanner::Run(8 + (1 << 9));
    TimeUpPanelShown = 1;
    AppState = StateLevelPanels;
    ActivePanel = 5;
    TimeUpPanelDeadline = UiTick + 480;
}
// The statistics run for 1000 ticks unless clicked away.
void OpenStatistics() {
    StatisticsOpened += 1;
    AppState = StateLevelPanels;
    LevelStatsActive = 1;
    LevelStatsResult = 0;
    ActivePanel = 3;
    StatsEndTick = GameTick + 1000;
}
uint8_t TimeUpFollowUp = 0;
int DemoBannerOpened = 0;
int HighScoreTableOpened = -1;
// minimal until its module lands: no board is drawn, so from the main menu the menu flies back
// in at once, as it does when the board closes.
void OpenHighScoreTable(int table) {
    HighScoreTableOpened = table;
    if (!DemoActive) {
        MenuInput = 8;
        MenuScreen::Run(8);
    }
}
void OpenDemoBanner() { DemoBannerOpened += 1; }
void HideLevelStatsOnce() {}
void LevelStatsScreen::Draw() {}
