/*
 * Drives the HUD clock by writing LevelFlow.LevelClock and calling UpdateHudClock, then reads the
 * outcome from shared game state: timer text, clock hand, alarm, level-end HUD and time-up panel.
 * A clock that has run out needs two calls. The first puts up the level-end HUD, the second ends
 * the level and opens the panel or, on the bonus level, starts the closing piece. This state is
 * global and outlives a test, so the fixture resets it before and after each one.
 */
#include <gtest/gtest.h>

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/elements.h"
#include "net/session.h"

namespace {

// Reset runs on both sides of a test, so these tests neither inherit a time-up nor leave one to
// other suites.
class HudClockTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        // A running clock ends whatever time-up the last test left.
        Play.GameMode = 0;
        LevelScripts.ClassicOverSeen = 0;
        // One second left is a running clock. Arcade mode is set for this call because in classic
        // mode a value this low would start the alarm. The assignments further down come after the
        // call, so they also wipe whatever it changed.
        LevelFlow.LevelClock = 1;
        UpdateHudClock();
        LevelFlow.LevelClock = 0;
        LevelFlow.LevelClockRunning = 1;
        ResetGameHudState();
        PlayRules.LevelTimeUp = 0;
        Panels.TimeUpPanelShown = 0;
        Panels.TimeUpFollowUp = 0;
        Panels.ActivePanel = 0;
        App.AppState = kStateMainMenu;
        Play.GameMode = 1;
        Play.LevelNumber = -1;
        Combos.LevelOver = 0;
        Panels.LevelEndLock = 0;
        HudData.mode = 0;
        Combos.AlarmPlaying = 0;
        LevelScripts.ClassicOverSeen = 0;
        SessionRoles.IgnoreSessionLoss = 0;
        Scoring.Score = 0;
        // The largest threshold keeps every score off the high-score table unless a test lowers
        // it.
        BossPhase.HighScoreEntryThreshold = 0x7FFFFFFF;
        StepClocks.UiTick = 0;
        for (Element& e : ElementTables.Elements) e = Element{};
        ElementTables.ElementCount = 0;
    }
    // The clock running again: its end is shown afresh.
    static void RunClock(int seconds) {
        // Makes a single update. After RunClock(-1) only the level-end HUD is up, so tests call
        // UpdateHudClock once more to reach the time-up.
        LevelFlow.LevelClock = seconds;
        UpdateHudClock();
    }
};

TEST_F(HudClockTest, TheClockShowsMinutesAndTwoDigitSeconds) {
    const std::pair<int, const char*> cases[] = {{75, "1:15"},   {9, "0:09"}, {60, "1:00"},
                                                 {600, "10:00"}, {0, "0:00"}, {3599, "59:59"}};
    for (const auto& [clock, text] : cases) {
        // No case uses -7, so each value counts as changed and is written. Minutes are not padded
        // but seconds are: 9 gives "0:09" and 3599 gives "59:59".
        HudData.LastShownClock = -7;
        LevelFlow.LevelClock = clock;
        UpdateHudClock();
        EXPECT_STREQ(HudData.timerText, text) << clock;
        EXPECT_EQ(HudData.LastShownClock, clock);
    }
    // An unchanged value is not given to the HUD again.
    HudData.timerText[0] = 0;
    // The clock still equals LastShownClock, so the emptied text must stay empty.
    UpdateHudClock();
    EXPECT_STREQ(HudData.timerText, "");
}

TEST_F(HudClockTest, TheHandMovesEachSecondFlashesOnHalfMinutesAndWarnsInTheLastTen) {
    // The cases build on each other. Each new value above ten moves the hand one frame, 1 to 6
    // from 62 down to 11, and from ten on it stands still at 6 while the style changes to 12.
    // Flashes fall on 60 and 30.
    const struct {
        int seconds, frame, style;
        bool flash;
    } cases[] = {{62, 1, 0, false},  {61, 2, 0, false}, {60, 3, 0, true},
                 {31, 4, 0, false},  {30, 5, 0, true},  {11, 6, 0, false},
                 {10, 6, 12, false}, {1, 6, 12, false}, {0, 6, 12, false}};
    for (const auto& c : cases) {
        LevelFlow.LevelClock = c.seconds;
        UpdateHudClock();
        EXPECT_EQ(HudData.clockFrame, c.frame) << c.seconds;
        EXPECT_EQ(HudData.clockStyle, c.style) << c.seconds;
        // One flash: the green and blue fill pulse, ended when green is back at 0.
        const bool flash =
            (HudData.timer.flags & 0x3000) == 0x3000 && (HudData.timer.stopWord & 0x80) != 0;
        EXPECT_EQ(flash, c.flash) << c.seconds;
        // The warning style: the larger font and the outline glow.
        EXPECT_EQ((HudData.timer.flags & 0x40000) != 0, c.style == 12) << c.seconds;
    }
    // Twelve seconds take the hand round once.
    for (int s = 100; s > 88; --s) RunClock(s);
    // The loop runs from 100 to 89, which is twelve changes. The hand stood at 6 before and is
    // there again.
    EXPECT_EQ(HudData.clockFrame, 6);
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
        // The alarm flag would otherwise carry over from one case to the next.
        Reset();
        Play.GameMode = c.mode;
        LevelFlow.LevelClockRunning = c.running;
        RunClock(c.seconds);
        EXPECT_EQ(Combos.AlarmPlaying, c.alarm) << c.what;
    }
    // The clock runs out: the alarm stops with the time-up.
    Reset();
    Play.LevelNumber = 5;
    RunClock(3);
    ASSERT_EQ(Combos.AlarmPlaying, 1);
    RunClock(-1);
    // The first update after the end only shows the level-end HUD, so the alarm still sounds; the
    // time-up in the next one stops it.
    EXPECT_EQ(Combos.AlarmPlaying, 1);
    UpdateHudClock();
    EXPECT_EQ(Combos.AlarmPlaying, 0);
}

TEST_F(HudClockTest, AClockRunOutShowsTheEndHudAndThenOpensTheTimeUpPanelOnce) {
    Play.LevelNumber = 6;
    App.AppState = kStatePlaying;
    StepClocks.UiTick = 1000;
    RunClock(-1);  // the level-end HUD first, the scores kept on screen
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_EQ(PlayRules.LevelTimeUp, 0);
    EXPECT_EQ(HudData.mode, 3);
    EXPECT_EQ(HudData.LevelEndHudActive, 1);
    EXPECT_EQ(Panels.LevelEndLock, 1);
    EXPECT_EQ(Combos.LevelOver, 1);
    UpdateHudClock();
    EXPECT_EQ(PlayRules.LevelTimeUp, 1);
    EXPECT_EQ(Panels.TimeUpPanelShown, 1);
    // Score 0 is far below the threshold here, yet there is no follow-up: a clock that simply ran
    // out does not ask for one, unlike a level ended by its script.
    EXPECT_EQ(Panels.TimeUpFollowUp, 0);
    EXPECT_EQ(App.AppState, kStateLevelPanels);
    EXPECT_EQ(Panels.ActivePanel, 5);
    // The deadline is UiTick plus 480: 1000 + 480 = 1480.
    EXPECT_EQ(Panels.TimeUpPanelDeadline, 1480u);
    EXPECT_EQ(SessionRoles.IgnoreSessionLoss, 1);
    App.AppState = kStatePlaying;  // shown already: not opened again
    UpdateHudClock();
    EXPECT_EQ(App.AppState, kStatePlaying);
}

TEST_F(HudClockTest, AnArcadeLevelEndKeepsLevelOverAsTheTargetsLeftIt) {
    Play.GameMode = 0;
    Play.LevelNumber = 5;
    LevelFlow.LevelClock = -1;  // never in arcade play; the end HUD alone would not end the level
    UpdateHudClock();
    EXPECT_EQ(HudData.mode, 3);
    // The same moment in classic mode sets LevelOver to 1; arcade play leaves the flag alone.
    EXPECT_EQ(Combos.LevelOver, 0);
}

TEST_F(HudClockTest, AScriptEndedLevelEndsAtOnceAndFollowsUpWhenItsScoreMissesTheTable) {
    // The score has to be above the lowest entry: 1000 against 1000 still misses the table, 1001
    // does not.
    const struct {
        int score, lowest;
        uint8_t followUp;
    } cases[] = {{500, 1000, 1}, {1000, 1000, 1}, {1001, 1000, 0}};
    for (const auto& c : cases) {
        Reset();
        Play.LevelNumber = 7;
        App.AppState = kStatePlaying;
        LevelScripts.ClassicOverSeen = 1;
        Scoring.Score = c.score;
        BossPhase.HighScoreEntryThreshold = c.lowest;
        RunClock(25);  // time left, but the script has ended the level
        // The timer is blanked although 25 seconds are left. The panel again needs the second
        // update.
        EXPECT_STREQ(HudData.timerText, "") << c.score;
        UpdateHudClock();
        EXPECT_EQ(Panels.TimeUpPanelShown, 1) << c.score;
        EXPECT_EQ(Panels.TimeUpFollowUp, c.followUp) << c.score;
    }
}

TEST_F(HudClockTest, TheBonusLevelStartsItsClosingPieceOnceAndOpensNoPanel) {
    Play.LevelNumber = kBonusLevel;
    App.AppState = kStatePlaying;
    ElementTables.ElementCount = 3;
    // The closing piece is found by its name, and ElementCount must reach past index 2 for it to
    // be seen. Frame 7 makes the restart at frame 0 visible.
    std::snprintf(ElementTables.Elements[2].name, sizeof ElementTables.Elements[2].name, "SO_END");
    ElementTables.Elements[2].actorIndex = 0;
    ElementTables.Elements[2].recipeFrame = 7;
    LevelStart.ClassicSecondsPlayed = 121;
    RunClock(-1);
    EXPECT_EQ(ElementTables.Elements[2].sequenceNumber, 0);
    UpdateHudClock();
    EXPECT_EQ(ElementTables.Elements[2].sequenceNumber, 1);
    EXPECT_EQ(ElementTables.Elements[2].recipeFrame, 0);
    // One second less than was played is saved: 121 gives 120.
    EXPECT_EQ(LevelScripts.SavedSecondsPlayed, 120);
    // Once: the piece plays on undisturbed.
    ElementTables.Elements[2].recipeFrame = 4;
    LevelStart.ClassicSecondsPlayed = 130;
    for (int i = 0; i < 3; ++i) UpdateHudClock();
    // A second start would set the frame back to 0 and save 129 from the new 130 seconds.
    EXPECT_EQ(ElementTables.Elements[2].recipeFrame, 4);
    EXPECT_EQ(LevelScripts.SavedSecondsPlayed, 120);
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_EQ(Panels.TimeUpPanelShown, 0);
    EXPECT_EQ(PlayRules.LevelTimeUp, 0);

    // A clock running again starts over: its end is shown first, then the panel.
    Play.LevelNumber = 7;
    // A positive value ends the finished state, so the next -1 needs its two updates again.
    RunClock(5);
    RunClock(-1);
    EXPECT_EQ(Panels.TimeUpPanelShown, 0);
    UpdateHudClock();
    EXPECT_EQ(Panels.TimeUpPanelShown, 1);
    // Reset does not touch this field, so it is put back by hand.
    LevelStart.ClassicSecondsPlayed = 0;
}

}  // namespace
