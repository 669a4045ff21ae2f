#include <gtest/gtest.h>

#include "frontend/panels.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/play_rules.h"
#include "level/elements.h"
#include "level/level_objects.h"

namespace {

class LevelCompleteTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        for (Element& e : Elements) e = Element{};
        ElementCount = 0;
        TakeLists = {};
        TakeListCount = {};
        SelectTakeList(0);
        LevelOver = 0;
        LevelEndLock = 0;
        BossDefeated = 0;
        BossPhase10 = 0;
        FrankPower = 100;
        TargetsLeftShown = 110;
        LevelNumber = 5;
    }
};

TEST_F(LevelCompleteTest, TheLevelIsWonByItsTargetsItsCountOrItsBoss) {
    struct Case {
        const char* what;
        bool mustKill, active, objUp;
        int wanted, shown, power, bossPhase;
        bool bossDefeated;
        int over;
    };
    const Case cases[] = {
        {"a listed target still wanted", false, false, false, 2, 5, 100, 0, false, 0},
        {"a must-kill element in play", true, true, false, 0, 5, 100, 0, false, 0},
        {"all down and nothing wanted", true, false, false, 0, 5, 100, 0, false, 1},
        {"an OBJUP element outside the boss phase", true, true, true, 0, 5, 100, 0, false, 1},
        {"an OBJUP element in the boss phase", true, true, true, 0, 5, 100, 2, false, 0},
        {"the HUD count at 0", true, true, false, 3, 0, 100, 0, false, 1},
        {"the boss beaten", true, true, false, 3, 5, 100, 0, true, 1},
        {"no power left", true, false, false, 0, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        Reset();
        ElementCount = 3;
        Element& e = Elements[2];
        e.mustBeKilled = c.mustKill;
        e.active = c.active;
        e.objUp = c.objUp;
        TakeListCount[0] = 2;
        TakeLists[0][1].wanted = c.wanted;
        TargetsLeftShown = c.shown;
        FrankPower = c.power;
        BossPhase10 = c.bossPhase;
        BossDefeated = c.bossDefeated;
        CheckLevelComplete();
        EXPECT_EQ(LevelOver, c.over) << c.what;
        EXPECT_EQ(LevelEndLock, 0) << c.what;
    }
}

TEST_F(LevelCompleteTest, AWonBossPhaseLocksTheLevelEnd) {
    LevelNumber = 10;
    BossPhase10 = 4;
    BossDefeated = 1;
    CheckLevelComplete();
    EXPECT_EQ(LevelOver, 1);
    EXPECT_EQ(LevelEndLock, 1);
}

}  // namespace
