/*
 * Checks the rules that run beside the shooting: the end test of a level, the count of targets
 * left, the reset for a new level and the drift of sky layers. Each test writes the global game
 * state directly, calls one rule function and reads the same globals back. The fixture resets that
 * state around each test and starts from classic level 5 with the statistics still pending.
 */
#include "game/play_rules.h"

#include <gtest/gtest.h>

#include "common/game_state_reset.h"
#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/level_layers.h"

namespace {

class PlayRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        Play.GameMode = 1;
        Play.LevelNumber = 5;
        PlayRules.StatsPending = 1;
    }
    void TearDown() override { ResetGameState(); }
};

TEST_F(PlayRulesTest, AClassicLevelMakesTenHudStepsThenOpensTheStatisticsOnce) {
    // The target here is 3000: 2995 counts no end step, while exactly 3000 does.
    Scoring.Score = 2995;
    RunLevelEndTest();
    EXPECT_EQ(PlayRules.ClassicEndSteps, 0);
    EXPECT_EQ(PlayRules.LevelTargetReached, 0);
    Scoring.Score = 3000;
    for (int step = 1; step <= 10; ++step) {
        RunLevelEndTest();
        EXPECT_EQ(PlayRules.ClassicEndSteps, step);
        EXPECT_EQ(Panels.LevelStatsActive, 0);
    }
    EXPECT_EQ(PlayRules.LevelTargetReached, 1);
    // Ten calls have counted and the statistics are still closed. The further calls open them, and
    // clearing StatsPending marks that as done.
    for (int i = 0; i < 5; ++i) RunLevelEndTest();
    EXPECT_EQ(Panels.LevelStatsActive, 1);
    EXPECT_EQ(Panels.ActivePanel, 3);
    EXPECT_EQ(PlayRules.StatsPending, 0);
    EXPECT_EQ(HudData.mode, 2);
}

TEST_F(PlayRulesTest, ClassicLevelTenStartsTheBossPhaseAndRaisesItsTarget) {
    Play.LevelNumber = 10;
    // 18000 points start the boss phase and freeze the world, yet LevelTargetReached stays 0, so
    // the level does not end here.
    Scoring.Score = 6 * 3000;
    RunLevelEndTest();
    EXPECT_EQ(BossPhase.BossPhase10, 2);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
    EXPECT_EQ(PlayRules.LevelTargetReached, 0);
    EXPECT_EQ(Panels.LevelStatsActive, 0);
}

TEST_F(PlayRulesTest, TheTargetsLeftNeverShowBelowZero) {
    CountTargetsLeft();
    EXPECT_EQ(PlayRules.TargetsLeftShown, 0);
    EXPECT_EQ(PlayRules.FewTargetsLeft, 1);
    PlayRules.ExtraTargets = 10;
    PlayRules.HudCountMinusOne = 1;
    CountTargetsLeft();
    // With 10 extra targets 7 are shown, and HudCountMinusOne makes the counter's text one lower,
    // 6.
    EXPECT_EQ(PlayRules.TargetsLeftShown, 7);
    EXPECT_STREQ(HudData.counter.fullText + 2, "6");
}

TEST_F(PlayRulesTest, ANewLevelAlwaysBeginsWithTheMultiplierAtOne) {
    Scoring.DoublePointsActive = 1;
    Scoring.PointsMultiplier = 3;
    PlayRules.DoublePointsEnd = 5000;
    PlayRules.RespawnDue = 1;
    PlayRules.ThirtyTickCount = 7;
    ResetPlayRules();
    EXPECT_EQ(Scoring.DoublePointsActive, 0);
    EXPECT_EQ(Scoring.PointsMultiplier, 1);
    EXPECT_EQ(PlayRules.DoublePointsEnd, 0u);
    EXPECT_EQ(PlayRules.RespawnDue, 0);
    EXPECT_EQ(PlayRules.ThirtyTickCount, 0);
    EXPECT_EQ(PlayRules.TargetsLeftShown, 110);
}

TEST_F(PlayRulesTest, SkyLayersWrapBothWaysAndAZeroPeriodNeverDrifts) {
    LayerTables.LayerCount = 1;
    LevelLayer& sky = LayerTables.LevelLayers[0];
    const LevelLayer saved = sky;
    sky.sky = 1;
    sky.cloud = 0;
    sky.imageWidth = 300;
    sky.driftPeriod = 1;
    sky.flightState = 0;
    PlayRules.DriftRight = 0;
    sky.offsetX = -310;
    StepClocks.GameTick = 5;
    MoveLayers();
    // Drifting left gives -311, and two image widths of 300 bring it to 289. To the right, 900
    // becomes 901 and wraps to 301.
    EXPECT_EQ(sky.offsetX, 289);
    PlayRules.DriftRight = 1;
    sky.offsetX = 900;
    MoveLayers();
    EXPECT_EQ(sky.offsetX, 301);
    sky.driftPeriod = 0;
    MoveLayers();
    EXPECT_EQ(sky.offsetX, 301);
    // The layer lives in a global table, so the saved copy goes back before the next test.
    sky = saved;
    StepClocks.GameTick = 0;
}

}  // namespace
