/*
 * Checks when CheckLevelComplete counts a level as won, by filling the element, take-list and rule
 * globals by hand and reading back Combos.LevelOver and Panels.LevelEndLock. Everything passes
 * through shared global state, so the fixture puts a neutral level in place before and after each
 * test, and loops over cases call Reset again themselves. The last test goes one layer up and
 * drives RunTickRules, to see on which ticks and in which modes that check is reached.
 */
#include <gtest/gtest.h>

#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "game/step_clocks.h"
#include "level/elements.h"
#include "level/level_objects.h"

namespace {

class LevelCompleteTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        for (Element& e : ElementTables.Elements) e = Element{};
        ElementTables.ElementCount = 0;
        ResetLevelObjectTables();
        Combos.LevelOver = 0;
        Panels.LevelEndLock = 0;
        PlayRules.BossDefeated = 0;
        BossPhase.BossPhase10 = 0;
        // Power and the shown target count must not be 0 in the neutral state: no power blocks a
        // win, and a count of 0 is a win by itself.
        Combos.FrankPower = 100;
        PlayRules.TargetsLeftShown = 110;
        Play.LevelNumber = 5;
    }
};

TEST_F(LevelCompleteTest, TheLevelIsWonByItsTargetsItsCountOrItsBoss) {
    struct Case {
        const char* what;
        bool mustKill, active, objUp;
        int wanted, remaining, shown, power, bossPhase;
        bool bossDefeated;
        int over;
    };
    // The second row shows that wanted decides and not remaining: 0 wanted with 3 remaining is a
    // win. The last row has the count at 0 and the boss beaten, yet power 0 overrules both.
    const Case cases[] = {
        {"a listed target still wanted", false, false, false, 2, 2, 5, 100, 0, false, 0},
        {"wanted done though still listed", false, false, false, 0, 3, 5, 100, 0, false, 1},
        {"a must-kill element in play", true, true, false, 0, 0, 5, 100, 0, false, 0},
        {"a must-kill element not active", true, false, false, 0, 0, 5, 100, 0, false, 1},
        {"an active element not must-kill", false, true, false, 0, 0, 5, 100, 0, false, 1},
        {"an OBJUP element outside the boss phase", true, true, true, 0, 0, 5, 100, 0, false, 1},
        {"an OBJUP element in the boss phase", true, true, true, 0, 0, 5, 100, 2, false, 0},
        {"the HUD count at 0", true, true, false, 3, 3, 0, 100, 0, false, 1},
        {"the boss beaten", true, true, false, 3, 3, 5, 100, 0, true, 1},
        {"no power left", true, false, false, 0, 0, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        Reset();
        Combos.LevelOver = 1 - c.over;  // the test sets it either way
        ElementTables.ElementCount = 3;
        // The last of the three counted elements, so a scan that stopped early would miss it; the
        // take-list entry below is likewise the last of its two.
        Element& e = ElementTables.Elements[2];
        e.mustBeKilled = c.mustKill;
        e.active = c.active;
        e.objUp = c.objUp;
        LevelObjectTables.TakeListCount[0] = 2;
        LevelObjectTables.TakeLists[0][1].wanted = c.wanted;
        LevelObjectTables.TakeLists[0][1].remaining = c.remaining;
        PlayRules.TargetsLeftShown = c.shown;
        Combos.FrankPower = c.power;
        BossPhase.BossPhase10 = c.bossPhase;
        PlayRules.BossDefeated = c.bossDefeated;
        CheckLevelComplete();
        EXPECT_EQ(Combos.LevelOver, c.over) << c.what;
        EXPECT_EQ(Panels.LevelEndLock, 0) << c.what;
    }
}

TEST_F(LevelCompleteTest, OnlyTheCurrentTakeListAndItsCountedEntriesHoldTheLevel) {
    // The first list is done; the second, not current yet, still wants targets.
    LevelObjectTables.TakeListCount = {1, 1};
    LevelObjectTables.TakeLists[1][0].wanted = 4;
    CheckLevelComplete();
    EXPECT_EQ(Combos.LevelOver, 1);
    // The same data now gives the opposite answer, because list 1 with its 4 wanted targets has
    // become the current one.
    SelectTakeList(1);
    CheckLevelComplete();
    EXPECT_EQ(Combos.LevelOver, 0);
    // An entry past the list's count is not part of it.
    SelectTakeList(0);
    LevelObjectTables.TakeLists[0][3].wanted = 2;
    CheckLevelComplete();
    EXPECT_EQ(Combos.LevelOver, 1);
}

TEST_F(LevelCompleteTest, AWonBossPhaseLocksTheLevelEndOnLevelTenOnly) {
    // All three rows win through the beaten boss; the lock needs level 10 and a nonzero phase
    // together.
    const struct { int level, phase, lock; } cases[] = {{10, 4, 1}, {10, 0, 0}, {9, 4, 0}};
    for (const auto& c : cases) {
        Reset();
        Play.LevelNumber = c.level;
        BossPhase.BossPhase10 = c.phase;
        PlayRules.BossDefeated = 1;
        CheckLevelComplete();
        EXPECT_EQ(Combos.LevelOver, 1) << c.level << " " << c.phase;
        EXPECT_EQ(Panels.LevelEndLock, c.lock) << c.level << " " << c.phase;
    }
}

TEST_F(LevelCompleteTest, TheArcadeLevelEndTestRunsEveryThirtyTicksAfterTheFirstTwoSeconds) {
    ResetPlayRules();
    Play.GameMode = 0;
    const struct {
        uint64_t tick;
        int mode;
        uint8_t decided;
        int over;
    } cases[] = {{90, 0, 0, 0},  {120, 0, 0, 0}, {150, 0, 0, 1},
                 {151, 0, 0, 0}, {150, 1, 0, 0}, {150, 0, 1, 0}};
    // Ticks 90 and 120 are multiples of 30 but not past 120, 150 is the first that counts, and 151
    // is off the step. Mode 1 or a level end already decided holds the check back even at 150.
    for (const auto& c : cases) {
        Combos.LevelOver = 0;
        StepClocks.GameTick = c.tick;
        Play.GameMode = c.mode;
        PlayRules.LevelEndDecided = c.decided;
        RunTickRules();
        EXPECT_EQ(Combos.LevelOver, c.over)
            << c.tick << " mode " << c.mode << " decided " << int(c.decided);
    }
    // The fixture's Reset does not itself set these three.
    Play.GameMode = 0;
    StepClocks.GameTick = 0;
    PlayRules.LevelEndDecided = 0;
}

}  // namespace
