// The menu handler as far as it is built: keys and clicks become the menu's input, and a
// click that began while the fire input was held does not activate.
#include "frontend/menu_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "frontend/panels.h"
#include "game/fire_input.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "menu_screen_fixture.h"
#include "net/network_menu.h"

using namespace menutest;

namespace {

std::set<int> Pressed;
uint8_t KeyPressedStub(int code) {
    return Pressed.count(code) ? 1 : 0;
}
uint8_t KeyDownStub(int) {
    return 0;
}
void PollStub() {}

const char* const kMenu =
    "[Menu_00]\n"
    "Caption_0 = \"A\"\nFlag_0 = 0x7\n"
    "Caption_1 = \"B\"\nLink_1 = \"Sub\"\nFlag_1 = 0x83\n"
    "Caption_2 = \"C\"\nFlag_2 = 0x7\n"
    "[Sub]\nCaption_0 = \"BACK\"\nFlag_0 = 0x483\n";

class MenuCommandsTest : public MenuScreenFixture {
protected:
    void SetUp() override {
        MenuScreenFixture::SetUp();
        LogicInput = {KeyDownStub, KeyPressedStub, PollStub};
        Pressed.clear();
        MenuCommands.MainMenuShown = 1;
        Open(kMenu);
        Step();  // the handler's memory of the fire input starts clear
    }
    // One logic step of the handler with these keys pressed; the action codes it saw until
    // the menu rested again.
    std::vector<int> Step(std::set<int> keys = {}) {
        Pressed = keys;
        std::vector<int> codes;
        HandleMenuCommand();
        Record(MenuCommands.MenuCommand, codes);
        Pressed.clear();
        for (int n = 0; n < 2000 && !MenuScreen::AtRest(); ++n) {
            HandleMenuCommand();
            Record(MenuCommands.MenuCommand, codes);
        }
        return codes;
    }
};

TEST_F(MenuCommandsTest, ArrowsMoveEnterActivatesEscapeGoesBack) {
    Step({kKeyDownArrow});
    EXPECT_EQ(MenuScreen::Cursor(), 1);
    Step({kKeyDownArrow, kKeyUpArrow});  // up wins
    EXPECT_EQ(MenuScreen::Cursor(), 0);
    Step({kKeyDownArrow});
    EXPECT_EQ(Step({kKeyEnter}), std::vector<int>{0x10000002});
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Sub");
    EXPECT_EQ(Step({kKeyEscape}), std::vector<int>{0x10000021});
    EXPECT_STREQ(MenuScreen::CurrentSection(), "Menu_00");
    EXPECT_EQ(Step({kKeyPadEnter}), std::vector<int>{0x10000001});
}

TEST_F(MenuCommandsTest, AClickActivatesTheItemUnderThePointerUnlessFireWasHeld) {
    PointAt(MenuScreen::Caption(2));
    Step();
    EXPECT_EQ(MenuScreen::Cursor(), 2);
    // Held since the last step (the fire input of play, for example): no activation.
    FireInput.FireInputs = {1, 0};
    Step();
    MainWindow.LeftButtonHeld = 1;
    MainWindow.MouseButtons = 1;
    EXPECT_TRUE(Step().empty());
    MainWindow.LeftButtonHeld = 0;
    MainWindow.MouseButtons = 0;
    FireInput.FireInputs = {0, 0};
    Step();
    // A fresh click.
    MainWindow.LeftButtonHeld = 1;
    MainWindow.MouseButtons = 1;
    EXPECT_EQ(Step(), std::vector<int>{0x10000003});
    MainWindow.LeftButtonHeld = 0;
    MainWindow.MouseButtons = 0;
}

TEST_F(MenuCommandsTest, NothingRunsWhileTheMenuIsHiddenOrAGameIsStarting) {
    struct Gate {
        const char* name;
        void (*set)();
    };
    const Gate gates[] = {
        {"not shown", [] { MenuCommands.MainMenuShown = 0; }},
        {"level start fade", [] { SceneEffects.LevelStartFadeTicks = 5; }},
        {"network menu", [] { NetMenu.NetworkMenuState = 1; }},
        {"loading", [] { LevelFlow.LevelLoadPending = 1; }},
        {"scores", [] { Panels.HighScoreBoardShown = 1; }},
        {"level end", [] { Panels.LevelEndLock = 1; }},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.name);
        g.set();
        Pressed = {kKeyDownArrow};
        HandleMenuCommand();
        Pressed.clear();
        EXPECT_EQ(MenuScreen::Cursor(), 0);
        MenuCommands.MainMenuShown = 1;
        SceneEffects.LevelStartFadeTicks = 0;
        NetMenu.NetworkMenuState = 0;
        LevelFlow.LevelLoadPending = 0;
        Panels.HighScoreBoardShown = 0;
        Panels.LevelEndLock = 0;
    }
}

TEST(MenuBindingItemsTest, TheBindingItemsOfBothMenus) {
    // Every binding of the button pages, weapons 4 to 6 and the chooser included.
    for (int code : {0x521, 0x526, 0x821, 0x826, 0x7521, 0x7525, 0x7526, 0x7529, 0x7821, 0x7825,
                     0x7826, 0x7828, 0x7829})
        EXPECT_TRUE(IsBindingItem(code)) << std::hex << code;
    for (int code : {0x520, 0x527, 0x827, 0x752A, 0x7520, 0x782A, 0x10000821})
        EXPECT_FALSE(IsBindingItem(code)) << std::hex << code;
}

}  // namespace
