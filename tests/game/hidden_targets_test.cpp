// The hidden targets of levels 5 to 7: which source raises which entry, the thresholds of the
// four bonus flags, and the flags kept over a campaign pass.
#include "game/hidden_targets.h"

#include <gtest/gtest.h>

#include "game/level_scripts.h"
#include "game/scoring.h"
#include "recipe_fixture.h"

namespace {

class HiddenTargetTest : public RecipeTest {
protected:
    // The sum over the entries shows a hit that landed in a wrong entry, which a look at the
    // expected one would miss.
    static int Sum() {
        int n = 0;
        for (int h : HiddenTargets.HiddenTargetHits) n += h;
        return n;
    }
};

TEST_F(HiddenTargetTest, EverySourceRaisesItsOwnEntry) {
    using S = HiddenTargetSource;
    // Each source is raised twice to tell the two kinds apart: a flag still reads 1, a counter
    // reads 2.
    struct Case {
        S source;
        int level;
        int entry;
        int afterTwo;  // a flag stays 1, a counter counts
    } cases[] = {
        {S::LayoutBonus, 9, 0, 1},   {S::Extra20, 8, 1, 1},        {S::RocketStart, 10, 1, 1},
        {S::Extra25, 5, 2, 1},       {S::Extra26, 5, 3, 1},        {S::Extra27, 5, 4, 1},
        {S::ComboOnLevel6, 6, 5, 2}, {S::AreaKillLevel6, 6, 6, 1}, {S::Extra28, 7, 7, 2},
        {S::Extra29, 7, 8, 2},       {S::Extra30, 7, 9, 2},        {S::Extra31, 7, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Without the reset, the hits of the row before would be in the sum.
        ResetHiddenTargetState();
        Play.LevelNumber = c.level;
        RaiseHiddenTarget(c.source);
        RaiseHiddenTarget(c.source);
        EXPECT_EQ(HiddenTargets.HiddenTargetHits[c.entry], c.afterTwo);
        EXPECT_EQ(Sum(), c.afterTwo) << "no other entry";
    }
    // Level 6's own sources count only there.
    ResetHiddenTargetState();
    Play.LevelNumber = 7;
    RaiseHiddenTarget(S::ComboOnLevel6);
    RaiseHiddenTarget(S::AreaKillLevel6);
    EXPECT_EQ(Sum(), 0);
}

TEST_F(HiddenTargetTest, TheExtraSubCodesRaiseTheirEntriesAndNoOthers) {
    // Sub-codes 25 to 27 raise level 5's entries here on level 7 too: raising them is not tied to
    // the level, while evaluating the set is.
    Play.LevelNumber = 7;
    struct Case {
        int k;
        int entry;  // -1: none
    } cases[] = {{20, 1}, {25, 2},  {26, 3},  {27, 4},  {28, 7},  {29, 8},
                 {30, 9}, {31, 10}, {24, -1}, {21, -1}, {32, -1}, {-5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        ResetHiddenTargetState();
        RunExtraCommand(0, c.k, 0, 0);
        // An entry of -1 must not be used as an index; for those sub-codes the sum of 0 is the
        // whole check.
        if (c.entry >= 0) {
            EXPECT_EQ(HiddenTargets.HiddenTargetHits[c.entry], 1);
        }
        EXPECT_EQ(Sum(), c.entry >= 0 ? 1 : 0);
    }
}

TEST_F(HiddenTargetTest, AnAreaKillOnLevelSixSetsItsFlag) {
    // The same kill runs on both levels, so the level alone explains the difference.
    for (int level : {6, 7}) {
        SCOPED_TRACE(level);
        ResetHiddenTargetState();
        Play.LevelNumber = level;
        // The element is made a flying, destroyable one at (300, 200), the middle of the killed
        // area from (250, 150) to (350, 250).
        El(2).spawnKind = kActionFly;
        El(2).actionState = kActionFly;
        El(2).destroyable = 1;
        Sprites.SpriteTable[2]->screenX = 300;
        Sprites.SpriteTable[2]->screenY = 200;
        ApplyAreaKill(250, 150, 350, 250, 3);
        EXPECT_EQ(HiddenTargets.HiddenTargetHits[6], level == 6 ? 1 : 0);
    }
}

TEST_F(HiddenTargetTest, EachLevelsFlagNeedsItsWholeSetAboveTheThresholds) {
    // The lists are filled up with zeros, so {0, 0, 1, 1, 1} sets entries 2 to 4. Level 6 needs 3
    // in entry 5 and the flag in entry 6; level 7 needs 3 in each of entries 7 to 9 and 5 in entry
    // 10. The rows that fail are one short in one place or stand on the wrong level.
    struct Case {
        const char* name;
        int level;
        std::array<int, kHiddenTargetCount> hits;
        uint8_t l5, l6, l7, extra;
    } cases[] = {
        {"level 5: all three", 5, {0, 0, 1, 1, 1}, 1, 0, 0, 0},
        {"level 5: one missing", 5, {0, 0, 1, 0, 1}, 0, 0, 0, 0},
        {"level 5's set on level 7 counts nothing", 7, {0, 0, 1, 1, 1}, 0, 0, 0, 0},
        {"level 6: three combos and the area kill", 6, {0, 0, 0, 0, 0, 3, 1}, 0, 1, 0, 0},
        {"level 6: two combos are not enough", 6, {0, 0, 0, 0, 0, 2, 1}, 0, 0, 0, 0},
        {"level 7: 3, 3, 3 and 5", 7, {0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 5}, 0, 0, 1, 0},
        {"level 7: the last one at 4", 7, {0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 4}, 0, 0, 0, 0},
        {"level 7: one of the three at 2", 7, {0, 0, 0, 0, 0, 0, 0, 3, 2, 3, 5}, 0, 0, 0, 0},
        {"the extra set on any level", 9, {1, 1}, 0, 0, 0, 1},
        {"the extra set needs both", 5, {1, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHiddenTargetState();
        Play.LevelNumber = c.level;
        HiddenTargets.HiddenTargetHits = c.hits;
        EvalHitBonusesLevels5To7();
        EXPECT_EQ(HiddenTargets.BonusFlagL5, c.l5);
        EXPECT_EQ(HiddenTargets.BonusFlagL6, c.l6);
        EXPECT_EQ(HiddenTargets.BonusFlagL7, c.l7);
        EXPECT_EQ(HiddenTargets.BonusFlagExtra, c.extra);
    }
}

// The levels are evaluated one after another without a reset between, as in a campaign, and each
// evaluation may add flags but must not take one away.
TEST_F(HiddenTargetTest, FlagsFoundOnLevelsFiveSevenAndSixStaySetTogether) {
    Play.LevelNumber = 5;
    for (auto s :
         {HiddenTargetSource::Extra25, HiddenTargetSource::Extra26, HiddenTargetSource::Extra27})
        RaiseHiddenTarget(s);
    // This is half of the extra set; the other half, RocketStart, follows on level 6.
    RaiseHiddenTarget(HiddenTargetSource::LayoutBonus);
    EvalHitBonusesLevels5To7();
    EXPECT_TRUE(HiddenTargets.BonusFlagL5);
    Play.LevelNumber = 7;
    // Five hits on every entry meet the highest threshold, the 5 of entry 10, and pass the 3 of
    // the others.
    for (int k = 28; k <= 31; ++k)
        for (int hit = 0; hit < 5; ++hit) RaiseHiddenTargetForExtra(k);
    EvalHitBonusesLevels5To7();
    EXPECT_TRUE(HiddenTargets.BonusFlagL5 && HiddenTargets.BonusFlagL7);
    // Level 6 and the extra set are still open.
    EXPECT_FALSE(AllBonusFlagsSet());
    Play.LevelNumber = 6;
    for (int hit = 0; hit < 3; ++hit) RaiseHiddenTarget(HiddenTargetSource::ComboOnLevel6);
    RaiseHiddenTarget(HiddenTargetSource::AreaKillLevel6);
    RaiseHiddenTarget(HiddenTargetSource::RocketStart);
    // The hits of an earlier level are gone from view; its flag is not.
    HiddenTargets.HiddenTargetHits[2] = 0;
    // Entry 2 is empty, so level 5's set would fail if it were judged again; its flag has to come
    // from the first evaluation.
    EvalHitBonusesLevels5To7();
    EXPECT_TRUE(AllBonusFlagsSet());
    ResetHiddenTargetState();
    EXPECT_FALSE(HiddenTargets.BonusFlagL5 || HiddenTargets.BonusFlagL6 ||
                 HiddenTargets.BonusFlagL7 || HiddenTargets.BonusFlagExtra);
}

}  // namespace
