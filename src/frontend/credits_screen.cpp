#include "frontend/credits_screen.h"

#include "frontend/menu_screen.h"
#include "game/logic_step.h"
#include "graphics/frame_pacing.h"
#include "platform/startup.h"

// minimal until its module lands
uint8_t CreditsShown = 0;
void CreditsScreen::Draw() {}

// minimal until its module lands: what closing the credits does.
void OpenCredits() {
    MenuScreen::Open(ScreenWidth, ScreenHeight, MenuFileName, &FontsA, "Menu_00");
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
}
