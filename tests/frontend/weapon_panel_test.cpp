// The weapon panel with its real animations on HUD frames of chosen sizes: the board, a
// switch, deferred commands, the chooser column, the bullet row and the overruns that a
// weapon 7, a highlight 0 or a large tuned magazine would cause.
#include "frontend/weapon_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/hud_frames.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "menu_fixture.h"
#include "platform/window_proc.h"

namespace {

using hudframes::kBulletH;
using hudframes::kBulletW;
using hudframes::kIconH;
using hudframes::kIconW;

std::vector<int> Changed;
void RecordChange(int weapon) {
    Changed.push_back(weapon);
}

class WeaponPanelTest : public menutest::RenderTargetFixture {
protected:
    void SetUp() override {
        RenderTargetFixture::SetUp();
        hudframes::WritePanelFrames();
        hudframes::SetUpPictureSprite();
        Changed.clear();
        MainWindow.MouseX = 320;
        MainWindow.MouseY = 200;
        Inventory.magazineSizes = {0, 5, 10, 20, 20, 15, 15};
        WeaponPanel::Reset(640, 480, RecordChange);
        WeaponPanel::SetAvailable(0x3F);
        for (int w = 2; w <= 6; ++w) WeaponPanel::SetClips(w, 3);
    }
    void TearDown() override {
        hudframes::ClearFrames();
        MenuPictureSprite = Sprite(0);
        WeaponPanel::SetAvailable(1);
        RenderTargetFixture::TearDown();
    }
    // Update(0) until the result, or 0 after `most` steps; the steps taken in steps_.
    int Until(int result, int most = 400) {
        for (steps_ = 1; steps_ <= most; ++steps_)
            if (WeaponPanel::Update(0) == result) return result;
        return 0;
    }
    static void Settle() {
        for (int i = 0; i < 500 && (Inventory.commandInProgress || Inventory.deferredCommand); ++i)
            WeaponPanel::Update(0);
    }
    static const MenuImage& Board() { return Inventory.slots[0].icon; }
    int steps_ = 0;
};

TEST_F(WeaponPanelTest, TheBoardSlidesUpAndASwitchFliesItOutSelectsAndBringsItBack) {
    int w = 0, h = 0;
    EXPECT_EQ(Until(kPanelBoardIn), kPanelBoardIn);
    EXPECT_GT(steps_, 5);
    EXPECT_EQ(Board().y, 480 - kIconH - 4);
    EXPECT_EQ(Board().x, 4);
    EXPECT_EQ(Inventory.stateBits & kPanelBoardShown, kPanelBoardShown);

    WeaponPanel::Update(kPanelChoose | 3);
    EXPECT_EQ(Inventory.chosen, 3);
    EXPECT_EQ(Inventory.commandInProgress, kPanelSwitch);
    EXPECT_EQ(Until(kPanelSwitched), kPanelSwitched);
    EXPECT_EQ(WeaponPanel::GetCurrent(), 3);
    EXPECT_EQ(Changed, std::vector<int>{3});
    // The board's return follows on the same call.
    EXPECT_EQ(Inventory.commandInProgress, kPanelSlideIn);
    EXPECT_EQ(Inventory.deferredCommand, 0u);
    EXPECT_EQ(Board().picture, GetHudSprite(3 - 1, &w, &h));
    EXPECT_EQ(Until(kPanelBoardIn), kPanelBoardIn);
    EXPECT_EQ(Changed, std::vector<int>{3});  // once, when the board came to rest
    // Choosing the current weapon or one not owned does nothing.
    WeaponPanel::SetAvailable(0x07);
    WeaponPanel::Update(kPanelChoose | 3);
    WeaponPanel::Update(kPanelChoose | 5);
    WeaponPanel::Update(kPanelChoose | 0);
    WeaponPanel::Update(kPanelChoose | 9);
    EXPECT_EQ(Inventory.commandInProgress, 0u);
    EXPECT_EQ(Inventory.chosen, 0);
}

TEST_F(WeaponPanelTest, ACommandDuringAMovementWaitsAndASecondOneIsDropped) {
    Settle();
    WeaponPanel::Update(kPanelChoose | 2);
    WeaponPanel::Update(kPanelOpenChooser);  // waits
    WeaponPanel::Update(kPanelChoose | 4);   // dropped
    EXPECT_EQ(Inventory.deferredCommand, kPanelOpenChooser);
    Until(kPanelSwitched);
    // The board's return is the switch's own follow-up; the open waits until it has run.
    Settle();
    EXPECT_EQ(WeaponPanel::GetCurrent(), 2);
    EXPECT_EQ(Changed, std::vector<int>{2});
}

TEST_F(WeaponPanelTest, TheChooserColumnIsCentredWithThePistolAtTheBottom) {
    Settle();
    WeaponPanel::Update(kPanelOpenChooser);
    EXPECT_EQ(Inventory.commandInProgress, kPanelOpenChooser);
    // Five icons of 30: the column 150 high, centred in 480.
    const int bottom = 480 - (480 - 5 * kIconH) / 2;
    int y = bottom;
    for (int w = 2; w <= 6; ++w) {
        y -= kIconH;
        EXPECT_EQ(Inventory.slots[w].icon.y, y) << w;
        // Show's own step and this call's have counted the delay of 5 down.
        EXPECT_EQ(Inventory.slots[w].icon.startDelay, 5 - 2) << w;
    }
    EXPECT_EQ(Until(kPanelChooserOpened), kPanelChooserOpened);
    EXPECT_EQ(Inventory.highlight, 2);
    int w = 0, h = 0;
    EXPECT_EQ(Inventory.slots[2].icon.picture, GetHudSprite(2 + 5, &w, &h));
    WeaponPanel::Update(kPanelHighlightNext);
    EXPECT_EQ(Inventory.highlight, 3);
    EXPECT_EQ(Inventory.slots[2].icon.picture, GetHudSprite(1, &w, &h));
    WeaponPanel::Update(kPanelHighlightPrev);
    EXPECT_EQ(Inventory.highlight, 2);
    WeaponPanel::Update(kPanelHighlightPrev);  // nothing below the shotgun but the current pistol
    EXPECT_EQ(Inventory.highlight, 2);
    WeaponPanel::Update(kPanelChoose | 5);
    EXPECT_EQ(Inventory.highlight, 5);
    // The pointer over an icon left of 112 highlights it once it moves.
    const MenuImage& four = Inventory.slots[4].icon;
    MainWindow.MouseX = four.x + 5;
    MainWindow.MouseY = four.y + 5;
    WeaponPanel::Update(0);
    EXPECT_EQ(Inventory.highlight, 4);
    // Take answers the highlight and switches to it.
    EXPECT_EQ(WeaponPanel::Update(kPanelTakeHighlight), 4);
    Until(kPanelSwitched);
    EXPECT_EQ(WeaponPanel::GetCurrent(), 4);
    EXPECT_EQ(Inventory.stateBits & kPanelChooserOpen, 0u);
    // Opened and closed again.
    Settle();
    WeaponPanel::Update(kPanelOpenChooser);
    Until(kPanelChooserOpened);
    WeaponPanel::Update(kPanelCloseChooser);
    EXPECT_EQ(Until(kPanelChooserClosed), kPanelChooserClosed);
    EXPECT_EQ(Changed, std::vector<int>{4});
}

TEST_F(WeaponPanelTest, HoverTicksAfterThirtyStepsOnTheBoardWhileTheChooserIsClosed) {
    Settle();
    MainWindow.MouseX = Board().x + 5;
    MainWindow.MouseY = Board().y + 5;
    int ticks = 0, at = 0;
    for (int i = 1; i <= 62; ++i) {
        if (WeaponPanel::HoverTick() == 1) {
            ticks += 1;
            if (at == 0) at = i;
        }
    }
    EXPECT_EQ(at, 31);
    EXPECT_EQ(ticks, 2);
    MainWindow.MouseX = 600;
    EXPECT_EQ(WeaponPanel::HoverTick(), 0);
    EXPECT_EQ(Inventory.hoverCounter, 0);
}

TEST_F(WeaponPanelTest, TheLaserGaugeFillsEveryFourthStepAndASwitchCompletesIt) {
    Settle();
    WeaponPanel::Update(kPanelChoose | 5);
    Settle();
    ASSERT_EQ(WeaponPanel::GetCurrent(), 5);
    Inventory.ammo[5].rounds = 0;
    WeaponPanel::Update(kPanelReload);
    EXPECT_EQ(Inventory.transferCounter, 15);
    EXPECT_EQ(WeaponPanel::GetAmmo(5), 0);
    for (int i = 0; i < 8; ++i) WeaponPanel::Update(0);
    EXPECT_EQ(WeaponPanel::GetAmmo(5), 2);
    WeaponPanel::Update(kPanelChoose | 2);
    Until(kPanelSwitched);
    EXPECT_EQ(Inventory.transferCounter, 0);
    EXPECT_EQ(WeaponPanel::GetAmmo(5), 15);
    EXPECT_EQ(WeaponPanel::GetClips(5), 2);
}

TEST_F(WeaponPanelTest, ATwentyRoundRowMovesOnePlacePerSpentCartridgeAndKeepsToSevenImages) {
    Settle();
    WeaponPanel::Update(kPanelChoose | 3);
    Settle();
    WeaponPanel::Update(kPanelReload);
    Settle();
    ASSERT_EQ(WeaponPanel::GetAmmo(3), 20);
    int visible = 0;
    for (const MenuImage& b : Inventory.bullets) visible += (b.flags & 0x1) != 0;
    EXPECT_EQ(visible, 7);
    for (int shot = 1; shot <= 3; ++shot) {
        WeaponPanel::CountShot();
        for (int i = 0; i < 40; ++i) WeaponPanel::Update(0);
        EXPECT_EQ(Inventory.ammo[3].ringStart, shot % 7) << shot;
        visible = 0;
        for (const MenuImage& b : Inventory.bullets) visible += (b.flags & 0x1) != 0;
        EXPECT_EQ(visible, 7) << shot;
    }
    // A minigun magazine larger than the markers: no overrun, seven images.
    WeaponPanel::SetNextMagazineSize(4, 300);
    WeaponPanel::Update(kPanelChoose | 4);
    Settle();
    Inventory.ammo[4].rounds = 0;
    WeaponPanel::Update(kPanelReload);
    Settle();
    EXPECT_EQ(WeaponPanel::GetAmmo(4), 300);
    for (int i = 0; i < 40; ++i) {
        WeaponPanel::CountShot();
        WeaponPanel::Update(0);
        WeaponPanel::Draw();
    }
    EXPECT_EQ(WeaponPanel::GetAmmo(4), 260);
}

TEST_F(WeaponPanelTest, WeaponSevenReloadsNothingAndStartsNoCommand) {
    Settle();
    Inventory.ammo[1].rounds = 0;
    EXPECT_EQ(WeaponPanel::Update(kPanelReload | 7), 0);
    EXPECT_EQ(Inventory.commandInProgress, 0u);
    EXPECT_EQ(WeaponPanel::GetAmmo(1), 0);
    WeaponPanel::Update(kPanelReload | 1);
    EXPECT_EQ(WeaponPanel::GetAmmo(1), 5);
    EXPECT_EQ(Inventory.commandInProgress, kPanelReload);
    EXPECT_EQ(WeaponPanel::GetClips(1), 1);  // the pistol keeps its clip
}

TEST_F(WeaponPanelTest, DrawShowsTheBoardDigitUnlessThePistolIsCurrent) {
    Settle();
    WeaponPanel::Draw();
    const int pistol = CountNot(kBackground);
    EXPECT_GT(pistol, 0);
    WeaponPanel::Update(kPanelChoose | 2);
    Settle();
    pixels_.assign(pixels_.size(), kBackground);
    WeaponPanel::Draw();
    const MenuImage& digit = Inventory.slots[0].counter;
    EXPECT_EQ(digit.x, Board().x + kIconW - 16);
    EXPECT_EQ(digit.y, Board().y + kIconH - 19);
    EXPECT_NE(At(digit.x + 2, digit.y + 2), kBackground);
}

}  // namespace
