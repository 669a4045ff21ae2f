#include <gtest/gtest.h>

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "level/elements.h"
#include "net/session.h"

namespace {

class HudClockTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        // A running clock ends whatever time-up the last test left.
        GameMode = 0;
        LevelScripts.ClassicOverSeen = 0;
        LevelClock = 1;
        UpdateHudClock();
        LevelClock = 0;
        LevelClockRunning = 1;
        ResetGameHudState();
        LevelTimeUp = 0;
        TimeUpPanelShown = 0;
        TimeUpFollowUp = 0;
        ActivePanel = 0;
        AppState = kStateMainMenu;
        GameMode = 1;
        LevelNumber = -1;
        LevelOver = 0;
        LevelEndLock = 0;
        GameHud::mode = 0;
        AlarmPlaying = 0;
        LevelScripts.ClassicOverSeen = 0;
        IgnoreSessionLoss = 0;
        Score = 0;
        BossPhase.HighScoreEntryThreshold = 0x7FFFFFFF;
        UiTick = 0;
        for (Element& e : Elements) e = Element{};
        ElementCount = 0;
    }
    // The clock running again: its end is shown afresh.
    static void RunClock(int seconds) {
        LevelClock = seconds;
        UpdateHudClock();
    }
};

TEST_F(HudClockTest, TheClockShowsMinutesAndTwoDigitSeconds) {
    const std::pair<int, const char*> cases[] = {{75, "1:15"},   {9, "0:09"}, {60, "1:00"},
                                                 {600, "10:00"}, {0, "0:00"}, {3599, "59:59"}};
    for (const auto& [clock, text] : cases) {
        LastShownClock = -7;
        LevelClock = clock;
        UpdateHudClock();
        EXPECT_STREQ(GameHud::timerText, text) << clock;
        EXPECT_EQ(LastShownClock, clock);
    }
    // An unchanged value is not given to the HUD again.
    GameHud::timerText[0] = 0;
    UpdateHudClock();
    EXPECT_STREQ(GameHud::timerText, "");
}

TEST_F(HudClockTest, TheHandMovesEachSecondFlashesOnHalfMinutesAndWarnsInTheLastTen) {
    const struct {
        int seconds, frame, style;
        bool flash;
    } cases[] = {{62, 1, 0, false},  {61, 2, 0, false}, {60, 3, 0, true},
                 {31, 4, 0, false},  {30, 5, 0, true},  {11, 6, 0, false},
                 {10, 6, 12, false}, {1, 6, 12, false}, {0, 6, 12, false}};
    for (const auto& c : cases) {
        LevelClock = c.seconds;
        UpdateHudClock();
        EXPECT_EQ(GameHud::clockFrame, c.frame) << c.seconds;
        EXPECT_EQ(GameHud::clockStyle, c.style) << c.seconds;
        // One flash: the green and blue fill pulse, ended when green is back at 0.
        const bool flash =
            (GameHud::timer.flags & 0x3000) == 0x3000 && (GameHud::timer.stopWord & 0x80) != 0;
        EXPECT_EQ(flash, c.flash) << c.seconds;
        // The warning style: the larger font and the outline glow.
        EXPECT_EQ((GameHud::timer.flags & 0x40000) != 0, c.style == 12) << c.seconds;
    }
    // Twelve seconds take the hand round once.
    for (int s = 100; s > 88; --s) RunClock(s);
    EXPECT_EQ(GameHud::clockFrame, 6);
}

TEST_F(HudClockTest, TheAlarmStartsOnceInTheLastTenClassicSecondsWhileTheClockRuns) {
    const struct {
        const char* what;
        int mode, seconds;
        uint8_t running;
        uint8_t alarm;
    } cases[] = {
        {"eleven seconds left", 1, 11, 1, 0}, {"ten seconds left", 1, 10, 1, 1},
        {"the last second", 1, 0, 1, 1},      {"the clock stopped", 1, 5, 0, 0},
        {"arcade counts up", 0, 5, 1, 0},
    };
    for (const auto& c : cases) {
        Reset();
        GameMode = c.mode;
        LevelClockRunning = c.running;
        RunClock(c.seconds);
        EXPECT_EQ(AlarmPlaying, c.alarm) << c.what;
    }
    // The clock runs out: the alarm stops with the time-up.
    Reset();
    LevelNumber = 5;
    RunClock(3);
    ASSERT_EQ(AlarmPlaying, 1);
    RunClock(-1);
    EXPECT_EQ(AlarmPlaying, 1);
    UpdateHudClock();
    EXPECT_EQ(AlarmPlaying, 0);
}

TEST_F(HudClockTest, AClockRunOutShowsTheEndHudAndThenOpensTheTimeUpPanelOnce) {
    LevelNumber = 6;
    AppState = kStatePlaying;
    UiTick = 1000;
    RunClock(-1);  // the level-end HUD first, the scores kept on screen
    EXPECT_EQ(AppState, kStatePlaying);
    EXPECT_EQ(LevelTimeUp, 0);
    EXPECT_EQ(GameHud::mode, 3);
    EXPECT_EQ(LevelEndHudActive, 1);
    EXPECT_EQ(LevelEndLock, 1);
    EXPECT_EQ(LevelOver, 1);
    UpdateHudClock();
    EXPECT_EQ(LevelTimeUp, 1);
    EXPECT_EQ(TimeUpPanelShown, 1);
    EXPECT_EQ(TimeUpFollowUp, 0);
    EXPECT_EQ(AppState, kStateLevelPanels);
    EXPECT_EQ(ActivePanel, 5);
    EXPECT_EQ(TimeUpPanelDeadline, 1480u);
    EXPECT_EQ(IgnoreSessionLoss, 1);
    AppState = kStatePlaying;  // shown already: not opened again
    UpdateHudClock();
    EXPECT_EQ(AppState, kStatePlaying);
}

TEST_F(HudClockTest, AnArcadeLevelEndKeepsLevelOverAsTheTargetsLeftIt) {
    GameMode = 0;
    LevelNumber = 5;
    LevelClock = -1;  // never in arcade play; the end HUD alone would not end the level
    UpdateHudClock();
    EXPECT_EQ(GameHud::mode, 3);
    EXPECT_EQ(LevelOver, 0);
}

TEST_F(HudClockTest, AScriptEndedLevelEndsAtOnceAndFollowsUpWhenItsScoreMissesTheTable) {
    const struct {
        int score, lowest;
        uint8_t followUp;
    } cases[] = {{500, 1000, 1}, {1000, 1000, 1}, {1001, 1000, 0}};
    for (const auto& c : cases) {
        Reset();
        LevelNumber = 7;
        AppState = kStatePlaying;
        LevelScripts.ClassicOverSeen = 1;
        Score = c.score;
        BossPhase.HighScoreEntryThreshold = c.lowest;
        RunClock(25);  // time left, but the script has ended the level
        EXPECT_STREQ(GameHud::timerText, "") << c.score;
        UpdateHudClock();
        EXPECT_EQ(TimeUpPanelShown, 1) << c.score;
        EXPECT_EQ(TimeUpFollowUp, c.followUp) << c.score;
    }
}

TEST_F(HudClockTest, TheBonusLevelStartsItsClosingPieceOnceAndOpensNoPanel) {
    LevelNumber = kBonusLevel;
    AppState = kStatePlaying;
    ElementCount = 3;
    std::snprintf(Elements[2].name, sizeof Elements[2].name, "SO_END");
    Elements[2].actorIndex = 0;
    Elements[2].recipeFrame = 7;
    ClassicSecondsPlayed = 121;
    RunClock(-1);
    EXPECT_EQ(Elements[2].sequenceNumber, 0);
    UpdateHudClock();
    EXPECT_EQ(Elements[2].sequenceNumber, 1);
    EXPECT_EQ(Elements[2].recipeFrame, 0);
    EXPECT_EQ(LevelScripts.SavedSecondsPlayed, 120);
    // Once: the piece plays on undisturbed.
    Elements[2].recipeFrame = 4;
    ClassicSecondsPlayed = 130;
    for (int i = 0; i < 3; ++i) UpdateHudClock();
    EXPECT_EQ(Elements[2].recipeFrame, 4);
    EXPECT_EQ(LevelScripts.SavedSecondsPlayed, 120);
    EXPECT_EQ(AppState, kStatePlaying);
    EXPECT_EQ(TimeUpPanelShown, 0);
    EXPECT_EQ(LevelTimeUp, 0);

    // A clock running again starts over: its end is shown first, then the panel.
    LevelNumber = 7;
    RunClock(5);
    RunClock(-1);
    EXPECT_EQ(TimeUpPanelShown, 0);
    UpdateHudClock();
    EXPECT_EQ(TimeUpPanelShown, 1);
    ClassicSecondsPlayed = 0;
}

}  // namespace
