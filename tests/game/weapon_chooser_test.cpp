// The weapon chooser's input in the weapon stage: the pointer resting on the board or the
// chooser key opens it (freezing the world in single player and stopping edge scrolling), a
// click or Enter takes the highlighted weapon without firing, the camera keys move the
// highlight and the key again closes it.
#include <gtest/gtest.h>

#include <string>

#include "common/hud_frames.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/camera.h"
#include "game/level_flow.h"
#include "platform/input.h"
#include "weapon_fixture.h"

namespace {

int PressedKey = -1;
uint8_t NoKeyDown(int) {
    return 0;
}
// The key of this step, answered once.
uint8_t PressedOnce(int code) {
    if (code != PressedKey) return 0;
    PressedKey = -1;
    return 1;
}
void NoPoll() {}

constexpr int kChooserKey = 0x0F;  // key table entry 19 by default
constexpr int kCameraUp = 0xC8, kCameraDown = 0xD0;

class WeaponChooserTest : public WeaponFixture {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        hudframes::WritePanelFrames();
        LogicInput = LogicStepInput{NoKeyDown, PressedOnce, NoPoll};
        PressedKey = -1;
        // Pistol, shotgun and laser owned: the chooser shows two icons.
        WeaponPanel::Reset(640, 480, OnWeaponChanged);
        WeaponPanel::SetAvailable(0x13);
        WeaponPanel::SetClips(2, 2);
        WeaponPanel::SetClips(5, 2);
        SettlePanel();
        SoundRecorder::calls.clear();
    }
    void TearDown() override {
        hudframes::ClearFrames();
        WeaponFixture::TearDown();
    }
    // One play step with the pointer over the board, until the chooser opens (bounded).
    int HoverUntilOpen() {
        const MenuImage& board = Inventory.slots[0].icon;
        MainWindow.MouseX = board.x + 5;
        MainWindow.MouseY = board.y + 5;
        int steps = 0;
        while (!Panels.WeaponChooserOpen && steps < 100) {
            Step(0);
            ++steps;
        }
        return steps;
    }
    void Press(int key) {
        PressedKey = key;
        Step(0);
    }
    void OpenWithKeyAndSettle() {
        Press(kChooserKey);
        ASSERT_EQ(Panels.WeaponChooserOpen, 1);
        SettlePanel();
        ASSERT_NE(Inventory.stateBits & kPanelChooserOpen, 0u);
    }
};

TEST_F(WeaponChooserTest, RestingOnTheBoardOpensItAndFreezesTheWorldOnlyInSinglePlayer) {
    for (const uint8_t single : {1, 0}) {
        SCOPED_TRACE(single ? "single player" : "network game");
        SetUp();
        Play.SinglePlayerFlag = single;
        EXPECT_EQ(HoverUntilOpen(), 31);
        EXPECT_EQ(Panels.WeaponChooserOpen, 1);
        EXPECT_EQ(CameraMotion.EdgeScrollOn, 0);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), single);
        EXPECT_EQ(Inventory.commandInProgress, kPanelOpenChooser);
        SettlePanel();
        EXPECT_EQ(Inventory.highlight, 2);
    }
}

TEST_F(WeaponChooserTest, NoOpeningOverAMenuAPauseOrTheLevelEndOrWithNothingElseOwned) {
    const struct {
        const char* what;
        uint8_t* flag;
    } gates[] = {{"menu", &MenuCommands.MainMenuShown},    {"demo", &LevelFlow.DemoActive},
                 {"statistics", &Panels.LevelStatsActive}, {"board", &Panels.HighScoreBoardShown},
                 {"level end", &Panels.LevelEndLock},      {"paused", &GameEvents.PlayerPaused[0]}};
    for (const auto& g : gates) {
        SCOPED_TRACE(g.what);
        SetUp();
        *g.flag = 1;
        HoverUntilOpen();
        Press(kChooserKey);
        EXPECT_EQ(Panels.WeaponChooserOpen, 0);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
        EXPECT_EQ(CameraMotion.EdgeScrollOn, 1);
        *g.flag = 0;
    }
    // Only the pistol: the panel has nothing to show and the chooser stays closed.
    SetUp();
    WeaponPanel::SetAvailable(0x1);
    Press(kChooserKey);
    EXPECT_EQ(Panels.WeaponChooserOpen, 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
}

TEST_F(WeaponChooserTest, AClickTakesTheHighlightedWeaponAndIsNoShot) {
    OpenWithKeyAndSettle();
    Press(kCameraUp);
    EXPECT_EQ(Inventory.highlight, 5);
    Press(kCameraDown);
    EXPECT_EQ(Inventory.highlight, 2);
    Press(kCameraUp);

    // The button goes down and stays held; the step that sees the press still has the fire
    // inputs of the step before.
    MainWindow.MouseButtons = 1;
    Step(0);
    EXPECT_EQ(Panels.WeaponChooserOpen, 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    EXPECT_EQ(CameraMotion.EdgeScrollOn, 1);
    EXPECT_EQ(Inventory.chosen, 5);
    for (int i = 0; i < 200 && Weapons.CurrentWeapon != 5; ++i) Step(1);
    EXPECT_EQ(Weapons.CurrentWeapon, 5);
    for (int i = 0; i < 20; ++i) Step(1);
    EXPECT_EQ(Weapons.ShotsFired, 0) << "the held click fired";
    EXPECT_EQ(PlaysOf(ShotSlot(1)) + PlaysOf(ShotSlot(5)), 0);
}

TEST_F(WeaponChooserTest, EnterTakesTheKeyClosesAndTheCameraKeysStayWithinTheColumn) {
    OpenWithKeyAndSettle();
    Press(kCameraDown);  // nothing below the shotgun but the current pistol
    EXPECT_EQ(Inventory.highlight, 2);
    Press(kKeyEnter);
    EXPECT_EQ(Panels.WeaponChooserOpen, 0);
    SettlePanel();
    EXPECT_EQ(Weapons.CurrentWeapon, 2);

    OpenWithKeyAndSettle();
    Press(kChooserKey);
    EXPECT_EQ(Panels.WeaponChooserOpen, 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    EXPECT_EQ(CameraMotion.EdgeScrollOn, 1);
    EXPECT_EQ(Inventory.commandInProgress, kPanelCloseChooser);
    SettlePanel();
    EXPECT_EQ(Inventory.stateBits & kPanelChooserOpen, 0u);
    EXPECT_EQ(Weapons.CurrentWeapon, 2);

    // Esc goes through CloseWeaponChooser as well.
    OpenWithKeyAndSettle();
    CloseWeaponChooser();
    EXPECT_EQ(Panels.WeaponChooserOpen, 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    SettlePanel();
    EXPECT_EQ(Inventory.stateBits & kPanelChooserOpen, 0u);
}

}  // namespace
