// The level scripts of the logic step: the bonus level's chickens going back into their
// chimneys and the castle level's shaker, poles, prizes and golden egg.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/boss_phase.h"
#include "game/level_scripts.h"
#include "recipe_fixture.h"

namespace {

class BossLevelScriptTest : public RecipeTest {
protected:
    void SetUp() override {
        RecipeTest::SetUp();
        ElementTables.ChNrTable.fill(-1);
        ClearBossLevelElements();
        LevelParams.chickenOnCh = {3, 2};
        LevelParams.mamaPar = {50, 1, 1, 1, 1};
        RecipeObjects.EnergyBarPercent.fill(100);
    }
    void TearDown() override {
        RecipeTest::TearDown();
        ElementTables.ChNrTable.fill(-1);
        ClearBossLevelElements();
    }
    static void Recipes(int e, int n) {
        auto a = Build(e);
        for (int r = 0; r < n; ++r) a.recipe({1, 2});
    }
};

TEST_F(BossLevelScriptTest, ABonusLevelChickenGoesBackIntoItsChimney) {
    Play.LevelNumber = 21;
    for (int k = 0; k < 4; ++k) {
        ElementTables.ChNrTable[k] = static_cast<int16_t>(k);
        El(k).flagBits = k == 0 ? kFlagPlaysByItself : 0;
        El(k).x = 50000.0f;
        El(k).sequenceNumber = 1;
        Obj(k).newPosX = static_cast<int16_t>(400 + k);
        Obj(k).newPosY = 300;
    }
    El(3).flagBits = 4;         // some other bit: not a candidate
    StepClocks.GameTick = 121;  // not on the two-second beat
    RunLevelScripts();
    EXPECT_EQ(El(1).flagBits | El(2).flagBits, 0);

    StepClocks.GameTick = 120;
    RunLevelScripts();
    const int back = El(1).flagBits ? 1 : 2;
    EXPECT_EQ(El(back).flagBits, kFlagPlaysByItself);
    EXPECT_FLOAT_EQ(El(back).x, 400.0f + static_cast<float>(back));
    EXPECT_FLOAT_EQ(El(back).y, 300.0f);
    EXPECT_EQ(El(back).sequenceNumber, 0);
    EXPECT_EQ(El(3).flagBits, 4);

    StepClocks.GameTick = 240;
    RunLevelScripts();
    EXPECT_EQ(El(1).flagBits & El(2).flagBits, kFlagPlaysByItself) << "the other one too";
    StepClocks.GameTick = 360;
    El(3).flagBits = 0;
    RunLevelScripts();
    EXPECT_EQ(El(3).flagBits, 0) << "three in play: enough";

    // None out of play and too few in it: the choice still ends.
    El(0).flagBits = El(1).flagBits = El(2).flagBits = 4;
    El(3).flagBits = kFlagPlaysByItself;
    StepClocks.GameTick = 480;
    RunLevelScripts();
    LevelParams.chickenOnCh = {3, 0};  // no period: never
    RunLevelScripts();
}

TEST_F(BossLevelScriptTest, TheCastleLevelsShakerPolesPrizesAndGoldenEgg) {
    Play.LevelNumber = 10;
    StepClocks.GameTick = 700;
    Recipes(0, 2);
    BossPhase.ShakerElement = 0;
    RunLevelScripts();
    EXPECT_EQ(El(0).sequenceNumber, 0) << "the boss still strong";
    RecipeObjects.EnergyBarPercent[2] = 40;
    StepClocks.GameTick = 701;
    RunLevelScripts();
    EXPECT_EQ(El(0).sequenceNumber, 0) << "only every 7 ticks";
    StepClocks.GameTick = 707;
    RunLevelScripts();
    EXPECT_EQ(El(0).sequenceNumber, 1);

    // Poles 1..5 at elements 1..5 (two of them up), prizes at 6, 7 and the rest missing.
    for (int k = 0; k < 5; ++k) BossPhase.GaugeElements[k] = static_cast<int16_t>(k + 1);
    BossPhase.GaugeProgressElements = {6, 7, -1, -1, -1};
    El(1).sequenceNumber = El(2).sequenceNumber = 1;  // PALW1E and PALW2E release PALW2PR
    StepClocks.GameTick = 714;
    RunLevelScripts();
    EXPECT_EQ(El(7).pointsToAward, 0);
    EXPECT_EQ(El(6).pointsToAward, 20);
}

TEST_F(BossLevelScriptTest, AllFivePrizesOpenTheGoldenEggsFieldOnce) {
    Play.LevelNumber = 10;
    StepClocks.GameTick = 700;
    Recipes(1, 5);
    std::snprintf(El(1).name, sizeof El(1).name, "JAJOFIELD");
    BossPhase.JajoElement = 2;
    El(2).flagBits = 4;
    El(2).destroyable = 0;
    BossPhase.GaugeProgressElements = {3, 4, 5, 6, 7};
    for (int e = 3; e < 8; ++e) El(e).pointsToAward = 0;
    RunLevelScripts();
    EXPECT_EQ(El(1).sequenceNumber, 4);
    EXPECT_EQ(El(2).destroyable, 1);
    EXPECT_EQ(El(2).flagBits, 0);
    EXPECT_EQ(El(7).mode, 1);
    El(1).sequenceNumber = 0;
    StepClocks.GameTick = 707;
    RunLevelScripts();
    EXPECT_EQ(El(1).sequenceNumber, 0) << "once";
}

TEST_F(BossLevelScriptTest, EachPairOfPolesReleasesItsOwnPrize) {
    Play.LevelNumber = 10;
    struct Case {
        int a, b;   // poles PALW(a+1)E and PALW(b+1)E at sequence 1
        int prize;  // PALW(prize+1)PR released
    } cases[] = {{0, 1, 1}, {1, 2, 0}, {2, 3, 4}, {3, 4, 3}, {0, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a + 1 << "+" << c.b + 1);
        SetUp();
        Play.LevelNumber = 10;
        StepClocks.GameTick = 7;
        for (int k = 0; k < 5; ++k) BossPhase.GaugeElements[k] = k;
        // The prize under test is element 5; every other prize stands at element 6.
        BossPhase.GaugeProgressElements.fill(6);
        BossPhase.GaugeProgressElements[c.prize] = 5;
        El(c.a).sequenceNumber = El(c.b).sequenceNumber = 1;
        RunLevelScripts();
        EXPECT_EQ(El(5).pointsToAward, 0);
        EXPECT_EQ(El(6).pointsToAward, 20) << "no other prize";
    }
}

TEST_F(BossLevelScriptTest, IndicesOfAnotherLevelOrPastTheTableAreSkipped) {
    Play.LevelNumber = 10;
    StepClocks.GameTick = 7;
    RecipeObjects.EnergyBarPercent[2] = 0;
    BossPhase.ShakerElement = 900;  // past ElementCount
    BossPhase.JajoElement = -1;
    BossPhase.GaugeElements = {900, 901, -1, 3, 4};
    BossPhase.GaugeProgressElements = {950, -1, 999, 1000, 5};
    El(3).sequenceNumber = El(4).sequenceNumber = 1;
    El(5).pointsToAward = 0;
    const Element before = El(6);
    RunLevelScripts();
    EXPECT_EQ(ElementTables.Elements[900].sequenceNumber, 0);
    EXPECT_EQ(El(6).sequenceNumber, before.sequenceNumber);
    // No "JAJOFIELD": the golden egg's field rule has nothing to open.
    BossPhase.GaugeProgressElements = {5, 5, 5, 5, 5};
    RunLevelScripts();
    EXPECT_EQ(El(5).mode, 1);
}

}  // namespace
