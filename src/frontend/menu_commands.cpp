#include "frontend/menu_commands.h"

#include "frontend/menu_screen.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "graphics/frame_pacing.h"
#include "net/session.h"
#include "platform/startup.h"

// minimal until its module lands: no menu, so no command.
int MainMenuMode = 0;
uint8_t MainMenuShown = 0;
int MenuInput = 0;
uint64_t MenuIdleDeadline = 0;
uint64_t MenuIdleTimeout = 0;

void HandleMenuCommand() {}
void EnterMainMenu() {}
void LeaveToMainMenu() {}
void StartIdleDemo() {}
void PlayMenuEventSound(int) {}

// minimal until its module lands: the banner texts and the HUD are not built yet; the menu is
// opened again and a refresh measurement requested.
void RecreateUiObjects() {
    if (SinglePlayerFlag || LevelNumber != 12)
        MenuScreen::Open(ScreenWidth, ScreenHeight, MenuFileName, &FontsA, MainMenuMode ? "Menu_00" : "iMenu_00");
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
}
