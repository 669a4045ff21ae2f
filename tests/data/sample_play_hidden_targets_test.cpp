// The hidden targets of the sample campaign: shot on LEVEL05, level07 and level06 they earn
// the four bonus flags, and after level 6 the campaign goes to the bonus level.
#include "data/sample_play_fixture.h"
#include "game/combos.h"
#include "game/hidden_targets.h"
#include "game/play_rules.h"
#include "game/world_transforms.h"
#include "level/level_objects.h"

namespace {

class SampleHiddenTargetsTest : public SamplePlayTest {
protected:
    void SetUp() override {
        SamplePlayTest::SetUp();
        ResetPanels();
    }
    void TearDown() override {
        ResetPanels();
        ResetHiddenTargetState();
        SamplePlayTest::TearDown();
    }
    static int Named(const char* name) { return FindElementByName(name); }

    // Hits on a board until its entry counts `hits`.
    void Hit(const char* name, int entry, int hits) {
        SCOPED_TRACE(name);
        const int e = Named(name);
        ASSERT_GE(e, 0);
        EXPECT_TRUE(ShootAt(e, 1200, [&] { return HiddenTargets.HiddenTargetHits[entry] >= hits; }))
            << HiddenTargets.HiddenTargetHits[entry];
    }
    // The 30-tick rule evaluates the flags.
    void Evaluate() { Steps(31, Idle()); }
};

TEST_F(SampleHiddenTargetsTest, TheHiddenTargetsOfLevelsFiveSevenAndSixOpenTheBonusLevel) {
    GameSrand(1);
    StartSampleLevel("LEVEL05", 5, 0);
    KeepTargetsListed();
    Hit("HIDDEN25", 2, 1);
    Hit("HIDDEN26", 3, 1);
    Hit("HIDDEN27", 4, 1);
    Hit("HIDDEN20", 1, 1);
    // The formation of three hens: each shot down, the layout pays and completes the extra set.
    std::vector<int> formation;
    for (int i = 0; i < ElementTables.ElementCount; ++i)
        if (std::string(ElementTables.Elements[i].name) == "FORMATION") formation.push_back(i);
    ASSERT_EQ(formation.size(), 3u);
    for (int round = 0; round < 40 && HiddenTargets.HiddenTargetHits[0] == 0; ++round) {
        for (int hen : formation)
            if (!Falling(ElementTables.Elements[hen].actionState)) ShootDown(hen, 300);
        Evaluate();
    }
    EXPECT_EQ(HiddenTargets.HiddenTargetHits[0], 1) << "the layout bonus";
    EXPECT_TRUE(HiddenTargets.BonusFlagL5);
    EXPECT_TRUE(HiddenTargets.BonusFlagExtra);

    StartSampleLevel("level07", 7, 0);
    KeepTargetsListed();
    EXPECT_TRUE(HiddenTargets.BonusFlagL5 && HiddenTargets.BonusFlagExtra) << "kept from level 5";
    Hit("COUNT28", 7, 3);
    Hit("COUNT29", 8, 3);
    Hit("COUNT30", 9, 3);
    Hit("COUNT31", 10, 5);
    Evaluate();
    EXPECT_TRUE(HiddenTargets.BonusFlagL7);

    StartSampleLevel("LEVEL06", 6, 0);
    KeepTargetsListed();
    EXPECT_FALSE(HiddenTargets.BonusFlagL6);
    Hit("LANTERN1", 5, 1);
    Hit("LANTERN2", 5, 2);
    Hit("LANTERN3", 5, 3);
    // The barrel bursts; a hen that flies by it meanwhile goes down with it.
    const int barrel = Named("BARREL");
    ASSERT_GE(barrel, 0);
    // A hen of the flying kind (spawned to FLY), as the area kill takes them.
    const auto flyingKind = [] {
        for (int i : Hens()) {
            const Element& e = ElementTables.Elements[i];
            if (e.spawnKind == kActionFly && e.actionState == kActionFly && !e.removed &&
                !IsCarried(i))
                return i;
        }
        return -1;
    };
    int hen = flyingKind();
    for (int step = 0; step < 600 && hen < 0; ++step) {
        Step(Idle());
        hen = flyingKind();
    }
    ASSERT_GE(hen, 0);
    ASSERT_TRUE(
        ShootAt(barrel, 600, [&] { return ElementTables.Elements[barrel].pointsToAward == 0; }));
    const Sprite* s = SpriteOfElement(barrel);
    ASSERT_NE(s, nullptr);
    Element& flyer = ElementTables.Elements[hen];
    // It stays by the barrel until the burst's next step takes it.
    for (int step = 0; step < 120 && HiddenTargets.HiddenTargetHits[6] == 0; ++step) {
        const ScreenPoint by = ScreenToWorld(s->screenX + 10, s->screenY + 10, flyer.depth);
        flyer.x = static_cast<float>(by.x);
        flyer.y = static_cast<float>(by.y);
        Step(Idle());
    }
    EXPECT_EQ(HiddenTargets.HiddenTargetHits[6], 1) << "the area kill";
    Evaluate();
    EXPECT_TRUE(AllBonusFlagsSet());

    // The level won: after its statistics the campaign goes to the bonus level.
    for (int i = 0; i < *LevelObjectTables.CurrentTakeListCount && i < kTakeListSize; ++i)
        LevelObjectTables.CurrentTakeList[i].wanted =
            LevelObjectTables.CurrentTakeList[i].remaining = 0;
    for (int i = 0; i < 1200 && !Panels.LevelStatsActive; ++i) Step(Idle());
    ASSERT_EQ(Panels.LevelStatsActive, 1) << "the level did not end";
    Steps(150, Idle());
    Step(PlayInput{320, 240, true});
    for (int i = 0; i < 600 && !(App.AppState == kStatePlaying && Play.LevelNumber == kBonusLevel &&
                                 !LevelFlow.LevelLoadPending);
         ++i)
        Step(Idle());
    EXPECT_EQ(Play.LevelNumber, kBonusLevel);
    EXPECT_STREQ(LevelFlow.LevelNameBuffer, "level21");
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_TRUE(AllBonusFlagsSet()) << "the flags live until level 5 starts again";
}

}  // namespace
