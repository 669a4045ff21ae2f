#include "frontend/menu_commands.h"

#include "frontend/menu_screen.h"
#include "frontend/panels.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "graphics/frame_pacing.h"
#include "net/session.h"
#include "platform/startup.h"
#include "platform/window_proc.h"

// minimal until its module lands: no menu, so no command.
int MainMenuMode = 0;
uint8_t MainMenuShown = 0;
int MenuInput = 0;
uint64_t MenuIdleDeadline = 0;
uint64_t MenuIdleTimeout = 0;

namespace {

// Whether the fire input was held at the end of the last step: a click that began while it
// was held does not activate.
uint8_t FireHeldLastStep = 0;

// The binding items whose capture also takes mouse buttons: the two fire bindings.
bool TakesMouseButtons(int code) {
    return code == 0x7821 || code == 0x7822 || code == 0x7521 || code == 0x7522;
}

}  // namespace

bool IsBindingItem(int code) {
    return (code >= 0x521 && code <= 0x526) || (code >= 0x821 && code <= 0x826) ||
           (code >= 0x7521 && code <= 0x7525) || (code >= 0x7821 && code <= 0x7825) ||
           code == 0x7829;
}

void HandleMenuCommand() {
    if (LevelStartFadeTicks.load() > 0 || NetworkMenuState != 0) return;
    MenuInput = 0;
    if (!MainMenuShown || LevelLoadPending || HighScoreBoardShown || LevelEndLock) return;

    MenuPointerFlags = 0;
    if (LogicInput.keyPressed(KeyMenuDown)) MenuInput = 2;
    if (LogicInput.keyPressed(KeyMenuUp)) MenuInput = 1;
    if (LogicInput.keyPressed(KeyEscape)) MenuInput = 0x400;

    const bool enter =
        LogicInput.keyPressed(KeyMenuEnter) || LogicInput.keyPressed(KeyMenuPadEnter);
    const bool click = LeftButtonHeld && !FireHeldLastStep;
    if ((enter || click) && MenuInput != 0x40) {
        if (LeftButtonHeld) MenuPointerFlags = 0x80;
        MenuInput = 4;
        if (enter && IsBindingItem(MenuCommand))
            MenuInput = TakesMouseButtons(MenuCommand) ? 0x8200 : 0x200;
    }

    MenuCommand = MenuScreen::Run(MenuInput | MenuPointerFlags | (LeftButtonHeld ? 0x80 : 0));
    MenuInput = 0;
    FireHeldLastStep = FireInputs[0] || LeftButtonHeld ? 1 : 0;
}
void EnterMainMenu() {}
void LeaveToMainMenu() {}
void StartIdleDemo() {}
void PlayMenuEventSound(int) {}

int MenuPointerFlags = 0;
int MenuCommand = 0;
void WriteSettingsToMenu(int) {}
void InitWeaponPanel() {}
void SetWeaponPanelMask() {}
// minimal until its module lands: the banner texts and the HUD are not built yet; the menu is
// opened again and a refresh measurement requested.
void RecreateUiObjects() {
    if (SinglePlayerFlag || LevelNumber != 12)
        MenuScreen::Open(ScreenWidth, ScreenHeight, MenuFileName, &FontsA,
                         MainMenuMode ? "Menu_00" : "iMenu_00");
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
}
