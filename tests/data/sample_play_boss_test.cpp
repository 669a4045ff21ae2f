// The sample boss level played through: the automatic hits take the field's few targets, the
// field is cleared, the camera travels to the boss area and stops, and the boss stage begins
// with its own targets and harder eggs; the poles release their prizes and the golden egg's
// field, and the mother hen beaten ends the level.
#include <cstdio>

#include "data/sample_play_fixture.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_scripts.h"
#include "game/play_rules.h"
#include "game/recipe_objects.h"
#include "level/level_params.h"

namespace {

constexpr int kStepsPerSecond = 60;

class SampleBossTest : public SamplePlayTest {
protected:
    void SetUp() override {
        SamplePlayTest::SetUp();
        ResetPanels();
    }
    void TearDown() override {
        ResetPanels();
        SamplePlayTest::TearDown();
    }
    static float MainScroll() { return LayerTables.LevelLayers[LayerTables.MainLayer].scrollX; }

    // Idle steps until the phase is reached; the steps taken, or -1.
    int IdleUntilPhase(int phase, int limit) {
        for (int s = 0; s < limit; ++s) {
            if (BossPhase.BossPhase10 == phase) return s;
            Step(Idle());
        }
        return BossPhase.BossPhase10 == phase ? limit : -1;
    }

    // Into the boss stage from the start of the level, checking each phase on the way.
    void PlayIntoTheBossStage(int width) {
        const int entry = IdleUntilPhase(BossPhaseEntry, 90 * kStepsPerSecond);
        ASSERT_GE(entry, 0) << "the field's targets never ran out";
        std::printf("[ boss ] %d wide: the entry scroll after %.1f s\n", width,
                    static_cast<double>(entry) / kStepsPerSecond);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
        for (int i = 0; i < ElementTables.ElementCount; ++i) {
            const Element& e = ElementTables.Elements[i];
            if (e.actionState >= kActionFly && e.actionState <= kActionEscapeBack) {
                EXPECT_EQ(e.y, -10000.0f) << "element " << i << " still in the field";
            }
        }
        const float before = MainScroll();
        const int travel = IdleUntilPhase(BossPhaseArrived, 600);
        ASSERT_GE(travel, 0) << MainScroll();
        EXPECT_GT(MainScroll(), width == 640 ? 17550.0f : 16550.0f);
        EXPECT_GT(MainScroll(), before);
        // Arrived: the boss and its poles are in view once the camera stands.
        Step(Idle());
        int x = 0, y = 0;
        EXPECT_TRUE(OnScreen(BossPhase.MamaElement, x, y))
            << "the boss out of view at " << MainScroll();
        for (int pole : BossPhase.GaugeElements)
            EXPECT_TRUE(OnScreen(pole, x, y)) << "pole " << pole;
        const float arrived = MainScroll();
        const int pause = IdleUntilPhase(BossPhaseStage, 200);
        ASSERT_GE(pause, 55);
        EXPECT_LE(pause, 62);
        EXPECT_EQ(MainScroll(), arrived);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
        EXPECT_EQ(CurrentTakeListIndex(), 1);
        EXPECT_EQ(LevelParams.eggLimit[0], 30) << "the boss stage's eggs";
        EXPECT_EQ(LevelParams.eggSpeed[0], 9);
        EXPECT_EQ(PlayRules.ExtraTargets, 10) << "KRGB_UP 2 + 8";
    }
};

TEST_F(SampleBossTest, TheFieldClearsTheCameraTravelsAndTheBossStageBeginsAtBothWidths) {
    for (const int width : {640, 800}) {
        SCOPED_TRACE(width);
        ResetPanels();
        GameSrand(1);
        Startup.ScreenWidth = width;
        Startup.ScreenHeight = width == 800 ? 600 : 480;
        OpenNullDisplay();
        WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
        ResetSessionState();
        StartSampleLevel("level10", 10, 0);
        PlayIntoTheBossStage(width);
        // The boss stage's own hens come in.
        int objUpInPlay = 0;
        for (int s = 0; s < 20 * kStepsPerSecond && objUpInPlay == 0; ++s) {
            Step(Idle());
            for (int i = 0; i < ElementTables.ElementCount; ++i) {
                const Element& e = ElementTables.Elements[i];
                int x = 0, y = 0;
                objUpInPlay += e.objUp && e.actionState == kActionFly && OnScreen(i, x, y);
            }
        }
        EXPECT_GT(objUpInPlay, 0) << "no boss-stage hen flew into view";
    }
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    OpenNullDisplay();
}

TEST_F(SampleBossTest, ThePolesReleaseThePrizesAndBeatingTheBossEndsTheArcadeLevel) {
    GameSrand(1);
    StartSampleLevel("level10", 10, 0);
    PlayIntoTheBossStage(640);
    for (int k = 0; k < kBossPoleCount; ++k) {
        const int pole = BossPhase.GaugeElements[k];
        ASSERT_GE(pole, 0);
        EXPECT_TRUE(
            ShootAt(pole, 600, [&] { return ElementTables.Elements[pole].sequenceNumber == 1; }))
            << "pole " << k + 1;
    }
    Steps(8, Idle());  // the level script runs every 7 ticks
    for (int prize : BossPhase.GaugeProgressElements)
        EXPECT_EQ(ElementTables.Elements[prize].pointsToAward, 0);
    const int field = FindElementByName(kJajoFieldName);
    ASSERT_GE(field, 0);
    EXPECT_EQ(ElementTables.Elements[field].sequenceNumber, 4);
    EXPECT_EQ(ElementTables.Elements[BossPhase.JajoElement].destroyable, 1);

    // The mother hen: shot until she is beaten and the statistics open.
    const bool beaten = ShootAt(BossPhase.MamaElement, 120 * kStepsPerSecond,
                                [] { return Panels.ActivePanel == kPanelStatistics; });
    const Element& mama = ElementTables.Elements[BossPhase.MamaElement];
    EXPECT_TRUE(beaten) << "energy " << mama.energy << " sequence " << mama.sequenceNumber
                        << " state " << mama.actionState << " app " << App.AppState << " power "
                        << Combos.FrankPower << " tick " << StepClocks.GameTick << " frozen "
                        << int{StepClocks.WorldFrozen.load()} << " panel " << Panels.ActivePanel
                        << " levelover " << int{Combos.LevelOver} << " clock "
                        << LevelFlow.LevelClock.load();
    EXPECT_EQ(PlayRules.BossDefeated, 1);
}

}  // namespace
