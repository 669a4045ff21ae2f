#include "game/play_rules.h"

#include <gtest/gtest.h>

#include "common/game_state_reset.h"
#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scoring.h"
#include "level/level_layers.h"

namespace {

class PlayRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        GameMode = 1;
        LevelNumber = 5;
        StatsPending = 1;
    }
    void TearDown() override {
        LayerCount = 0;
        ResetGameState();
    }
};

TEST_F(PlayRulesTest, AClassicLevelMakesTenHudStepsThenOpensTheStatisticsOnce) {
    Score = 2995;
    RunLevelEndTest();
    EXPECT_EQ(ClassicEndSteps, 0);
    EXPECT_EQ(LevelTargetReached, 0);
    Score = 3000;
    for (int step = 1; step <= 10; ++step) {
        RunLevelEndTest();
        EXPECT_EQ(ClassicEndSteps, step);
        EXPECT_EQ(LevelStatsActive, 0);
    }
    EXPECT_EQ(LevelTargetReached, 1);
    for (int i = 0; i < 5; ++i) RunLevelEndTest();
    EXPECT_EQ(LevelStatsActive, 1);
    EXPECT_EQ(ActivePanel, 3);
    EXPECT_EQ(StatsPending, 0);
    EXPECT_EQ(GameHud::mode, 2);
}

TEST_F(PlayRulesTest, ClassicLevelTenStartsTheBossPhaseAndRaisesItsTarget) {
    LevelNumber = 10;
    Score = 6 * 3000;
    RunLevelEndTest();
    EXPECT_EQ(BossPhase.BossPhase10, 2);
    EXPECT_EQ(WorldFrozen.load(), 1);
    EXPECT_EQ(LevelTargetReached, 0);
    EXPECT_EQ(LevelStatsActive, 0);
}

TEST_F(PlayRulesTest, TheTargetsLeftNeverShowBelowZero) {
    CountTargetsLeft();
    EXPECT_EQ(TargetsLeftShown, 0);
    EXPECT_EQ(FewTargetsLeft, 1);
    ExtraTargets = 10;
    HudCountMinusOne = 1;
    CountTargetsLeft();
    EXPECT_EQ(TargetsLeftShown, 7);
    EXPECT_STREQ(GameHud::counter.fullText + 2, "6");
}

TEST_F(PlayRulesTest, ANewLevelAlwaysBeginsWithTheMultiplierAtOne) {
    DoublePointsActive = 1;
    PointsMultiplier = 3;
    DoublePointsEnd = 5000;
    RespawnDue = 1;
    ThirtyTickCount = 7;
    ResetPlayRules();
    EXPECT_EQ(DoublePointsActive, 0);
    EXPECT_EQ(PointsMultiplier, 1);
    EXPECT_EQ(DoublePointsEnd, 0u);
    EXPECT_EQ(RespawnDue, 0);
    EXPECT_EQ(ThirtyTickCount, 0);
    EXPECT_EQ(TargetsLeftShown, 110);
}

TEST_F(PlayRulesTest, SkyLayersWrapBothWaysAndAZeroPeriodNeverDrifts) {
    LayerCount = 1;
    LevelLayer& sky = LevelLayers[0];
    const LevelLayer saved = sky;
    sky.sky = 1;
    sky.cloud = 0;
    sky.imageWidth = 300;
    sky.driftPeriod = 1;
    sky.flightState = 0;
    DriftRight = 0;
    sky.offsetX = -310;
    GameTick = 5;
    MoveLayers();
    EXPECT_EQ(sky.offsetX, 289);
    DriftRight = 1;
    sky.offsetX = 900;
    MoveLayers();
    EXPECT_EQ(sky.offsetX, 301);
    sky.driftPeriod = 0;
    MoveLayers();
    EXPECT_EQ(sky.offsetX, 301);
    sky = saved;
    GameTick = 0;
}

}  // namespace
