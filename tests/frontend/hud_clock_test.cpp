#include "frontend/game_hud.h"

#include <gtest/gtest.h>

#include "frontend/panels.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/play_rules.h"

namespace {

class HudClockTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        LevelClock = 0;
        LastShownClock = 0;
        HudTimerText[0] = 0;
        LevelTimeUp = 0;
        TimeUpPanelShown = 0;
        TimeUpFollowUp = 0;
        AppState = StateMainMenu;
        LevelNumber = -1;
    }
};

TEST_F(HudClockTest, TheClockShowsMinutesAndTwoDigitSeconds) {
    const std::pair<int, const char*> cases[] = {
        {75, "1:15"}, {9, "0:09"}, {60, "1:00"}, {600, "10:00"}, {0, "0:00"}, {3599, "59:59"}};
    for (const auto& [clock, text] : cases) {
        LastShownClock = -7;
        LevelClock = clock;
        UpdateHudClock();
        EXPECT_STREQ(HudTimerText, text) << clock;
        EXPECT_EQ(LastShownClock, clock);
    }
    // An unchanged value is not given to the HUD again.
    HudTimerText[0] = 0;
    UpdateHudClock();
    EXPECT_STREQ(HudTimerText, "");
}

TEST_F(HudClockTest, AClockRunOutShowsTheEndAndThenOpensTheTimeUpPanelOnce) {
    LevelNumber = 6;
    AppState = StatePlaying;
    LevelClock = -1;
    UpdateHudClock();  // the level-end HUD first
    EXPECT_EQ(AppState, StatePlaying);
    EXPECT_EQ(LevelTimeUp, 0);
    UpdateHudClock();
    EXPECT_EQ(LevelTimeUp, 1);
    EXPECT_EQ(TimeUpPanelShown, 1);
    EXPECT_EQ(AppState, StateLevelPanels);
    AppState = StatePlaying;  // shown already: not opened again
    UpdateHudClock();
    EXPECT_EQ(AppState, StatePlaying);
}

TEST_F(HudClockTest, TheBonusLevelAndARunningClockOpenNoPanel) {
    LevelNumber = BonusLevel;
    AppState = StatePlaying;
    LevelClock = -1;
    for (int i = 0; i < 3; ++i) UpdateHudClock();
    EXPECT_EQ(AppState, StatePlaying);
    EXPECT_EQ(TimeUpPanelShown, 0);
    // A clock running again starts over: its end is shown first.
    LevelNumber = 7;
    LevelClock = 5;
    UpdateHudClock();
    LevelClock = -1;
    UpdateHudClock();
    EXPECT_EQ(TimeUpPanelShown, 0);
    UpdateHudClock();
    EXPECT_EQ(TimeUpPanelShown, 1);
}

}  // namespace
