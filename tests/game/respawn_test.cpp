/*
 * Checks how elements leave play and come back: the respawn queue, timed re-entries, renewals,
 * groups and layouts, and the launches of eggs and specials. A typical test sets a few fields,
 * calls RespawnElement, ProcessRespawns or UpdateElementTimers, and reads what was queued. A full
 * re-entry shows as two events, NEW_POSITION and then ACTION, while a mere reset leaves one event
 * and a refusal none. Depth movers are the exception, as they enter with a position only. Random
 * results are tested by their bounds over seeded runs.
 */
#include "game/respawn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "game/game_clock.h"
#include "game/scoring.h"
#include "game/world_transforms.h"
#include "graphics/sprite.h"
#include "respawn_fixture.h"

namespace {

TEST(RandomBetweenTest, BothOrdersDrawFromTheSameElevenValues) {
    // Sets drop the order of the draws, so only the reachable values are compared. From -5 to 5
    // with both ends there are 11, and 2000 draws are plenty to hit each.
    std::set<int> forward, backward;
    GameSrand(7);
    for (int i = 0; i < 2000; ++i) forward.insert(RandomBetween(-5, 5));
    GameSrand(7);
    for (int i = 0; i < 2000; ++i) backward.insert(RandomBetween(5, -5));
    EXPECT_EQ(forward.size(), 11u);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(*forward.begin(), -5);
    EXPECT_EQ(*forward.rbegin(), 5);
    EXPECT_EQ(RandomBetween(3, 3), 3);
}

TEST_F(RespawnTest, QueueingTwiceKeepsOneEntryAndAFullQueueIgnoresMore) {
    QueueRespawn(3);
    QueueRespawn(3);
    EXPECT_EQ(ElementTables.RespawnQueueLength, 1);
    EXPECT_EQ(El(3).removed, 1);
    // Setting the length by hand makes the queue full without filling its slots. The refused
    // element must stay unmarked, since a removed element without a queue entry would have no
    // entry to bring it back.
    ElementTables.RespawnQueueLength = kRespawnQueueSize;
    QueueRespawn(4);
    EXPECT_EQ(ElementTables.RespawnQueueLength, kRespawnQueueSize);
    EXPECT_EQ(El(4).removed, 0);
}

TEST_F(RespawnTest, GochLetsFiveOfEightReEnterAndKeepsThreeQueued) {
    LevelParams.goCh = 5;
    PlayRules.RespawnDue = 1;
    for (int i = 0; i < 8; ++i) QueueRespawn(i);
    ProcessRespawns();
    EXPECT_EQ(ElementTables.RespawnQueueLength, 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(El(i).removed, 0) << i;
        EXPECT_EQ(EventsOf(i).size(), 2u) << i;  // NEW_POSITION, ACTION FLY
    }
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(El(i).removed, 1) << i;
        EXPECT_TRUE(EventsOf(i).empty()) << i;
        // The five that left came from the front, so elements 5, 6 and 7 move up to queue places
        // 0, 1 and 2.
        EXPECT_EQ(ElementTables.RespawnQueue[i - 5], i);
    }
}

TEST_F(RespawnTest, KillersWaitByModeUntilTheTargetsRunLow) {
    struct Case {
        const char* what;
        int mode;
        int wanted;  // of the one TAKE entry
        bool reEnters;
    } cases[] = {
        {"classic never", 1, 0, false},
        {"arcade while targets are plenty", 0, 20, false},
        {"arcade once targets run low", 0, 2, true},
    };
    for (const Case& c : cases) {
        // The fixture's own SetUp ran once for the whole test; calling it again drops the queue,
        // the events and the unleashed flag of the case before.
        SetUp();
        Play.GameMode = c.mode;
        PlayRules.RespawnDue = 1;
        LevelParams.killerStartTargets = 5;
        SetTake(0, {{c.wanted, c.wanted}});
        El(2).killer = 1;
        QueueRespawn(2);
        ProcessRespawns();
        EXPECT_EQ(!EventsOf(2).empty(), c.reEnters) << c.what;
        EXPECT_EQ(ElementTables.RespawnQueueLength, c.reEnters ? 0 : 1) << c.what;
        // The flag depends on the count alone: 0 and 2 lie below the limit of 5, 20 does not. In
        // classic mode the flag is set and the killer still stays queued.
        EXPECT_EQ(Respawn.KillersUnleashed, c.wanted < 5 ? 1 : 0) << c.what;
    }
}

TEST_F(RespawnTest, RespawnBranchesByKind) {
    PlayRules.RespawnDue = 0;
    // FlyLevel 0: never comes back.
    ActorTables.ActorDefs[1] = ActorTables.ActorDefs[0];
    ActorTables.ActorDefs[1].FlyLevel = 0;
    El(0).actorIndex = 1;
    RespawnElement(0, 0);
    EXPECT_TRUE(EventsOf(0).empty());
    EXPECT_EQ(ElementTables.RespawnQueueLength, 0);
    // Not due and not timed: into the queue.
    RespawnElement(1, 0);
    EXPECT_EQ(ElementTables.RespawnQueueLength, 1);
    EXPECT_TRUE(EventsOf(1).empty());
    // A carrier in flight goes onto its timer and is reset to NOTHING.
    El(2).carriedElementSlot = 30;
    El(2).actionState = kActionFly;
    El(2).active = 1;
    LevelParams.cart = 20;
    StepClocks.GameTick = 1000;
    RespawnElement(2, 0);
    EXPECT_EQ(El(2).actionState, kActionNothing);
    EXPECT_EQ(El(2).active, 0);
    EXPECT_GE(El(2).reentryDeadline, 1000u + 15 * 60);
    EXPECT_LT(El(2).reentryDeadline, 1000u + 30 * 60);
    ASSERT_EQ(EventsOf(2).size(), 1u);
    EXPECT_EQ(EventsOf(2)[0].code, kActionNothing);
    EXPECT_EQ(EventsOf(2)[0].param, kKeepY);
    // A renewable element waits for its own timer.
    El(3).renewable = 1;
    RespawnElement(3, 0);
    ASSERT_EQ(EventsOf(3).size(), 1u);
    EXPECT_EQ(EventsOf(3)[0].param, kKeepY);
    // Without the re-entry flag even a timed re-entry only resets it.
    El(4).spawnFlag = 0;
    RespawnElement(4, 1);
    ASSERT_EQ(EventsOf(4).size(), 1u);
    EXPECT_EQ(EventsOf(4)[0].code, kActionNothing);
}

TEST_F(RespawnTest, FlyersEnterFromTheSideTheyFlyTowardsAtTheirFlyY) {
    PlayRules.RespawnDue = 1;
    // LayerMinX and LayerMaxX below take 80, twice this CenterX, and the element's depth of 50.
    ActorTables.ActorDefs[0].CenterX = 40;
    struct Case {
        int speed;
        int flyY;
        int level;
        int expectedY;  // 99999: the band
    } cases[] = {
        {4, 120, 5, 120},
        {-4, 120, 5, 120},
        {4, kFlyYCurrent, 5, ScreenToWorldY(Startup.ScreenHeight / 2, 50)},
        {4, kNotGiven, 10, -11800 + 0},  // level 10 outside the boss phase: band, see below
    };
    for (const Case& c : cases) {
        ClearEvents();
        Play.LevelNumber = c.level;
        El(5).horizontalSpeed = static_cast<int16_t>(c.speed);
        Obj(5).flyY = static_cast<int16_t>(c.flyY);
        RespawnElement(5, 0);
        const auto ev = EventsOf(5);
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].type, NEW_POSITION);
        // A flyer with a negative speed moves left, so it enters at the right limit, and one with
        // a positive speed at the left. The wrong side would carry it away from the play area.
        EXPECT_EQ(ev[0].code, c.speed < 0 ? LayerMaxX(80, 50) : LayerMinX(80, 50));
        if (c.level != 10) {
            EXPECT_EQ(ev[0].param, c.expectedY);
        } else {
            EXPECT_LE(ev[0].param, 799);
        }
        EXPECT_EQ(ev[1].type, ACTION);
        EXPECT_EQ(ev[1].code, kActionFly);
        EXPECT_EQ(ev[1].param, c.speed);
        EXPECT_EQ(El(5).active, 1);
    }
    // Level 10's boss phase keeps the non-OBJUP flyers far above.
    Play.LevelNumber = 10;
    BossPhase.BossPhase10 = 2;
    Obj(5).flyY = kNotGiven;
    ClearEvents();
    RespawnElement(5, 0);
    EXPECT_EQ(EventsOf(5)[0].param, -11800);
}

TEST_F(RespawnTest, HalfFlyLevelKeepsTheBandBetweenMinus800AndMinus1) {
    PlayRules.RespawnDue = 1;
    ActorTables.ActorDefs[0].FlyLevel = 50;
    int lo = 100000, hi = -100000;
    for (int i = 0; i < 400; ++i) {
        ClearEvents();
        RespawnElement(6, 0);
        const int y = EventsOf(6)[0].param;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_GE(lo, -800);
    EXPECT_LE(hi, -1);
    // The two checks above would also pass for a constant -400; these demand that the draws spread
    // over nearly the whole band.
    EXPECT_LT(lo, -700);
    EXPECT_GT(hi, -100);
}

TEST_F(RespawnTest, FallAndDepthMoversHaveTheirOwnEntries) {
    PlayRules.RespawnDue = 1;
    El(7).fallMode = 1;
    ActorTables.ActorDefs[0].CenterX = 10;
    RespawnElement(7, 0);
    auto ev = EventsOf(7);
    ASSERT_EQ(ev.size(), 2u);
    // A faller's X stays 300 inside both side limits, and these are taken for a width of 0
    // although CenterX is 10.
    EXPECT_GE(ev[0].code, LayerMinX(0, 50) + 300);
    EXPECT_LE(ev[0].code, LayerMaxX(0, 50) - 300);
    EXPECT_EQ(ev[0].param, LayerMinY(20, 50));
    EXPECT_EQ(ev[1].code, kActionFly);

    El(8).depthMode = 1;
    Play.LevelNumber = 21;
    RespawnElement(8, 0);
    ev = EventsOf(8);
    ASSERT_EQ(ev.size(), 1u);  // no ACTION for depth movers
    EXPECT_GE(ev[0].code, -3000);
    EXPECT_LT(ev[0].code, 3000);
    // The upper bound of 399 is 400 less than the 799 that bounds the flyers' band.
    EXPECT_LE(ev[0].param, 799 - 400);

    ActorTables.ActorDefs[0].FlyBack = 1;
    El(9).depthMode = El(10).depthMode = 1;
    Play.LevelNumber = 5;
    RespawnElement(9, 0);
    ev = EventsOf(9);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].param, LayerMinY(200, 5));

    // In phase 1 of level 10 neither a depth mover nor a faller may enter. Element 7 still holds
    // the two events of its first entry, which were not cleared, so a count of 2 shows that
    // nothing was added.
    Play.LevelNumber = 10;
    BossPhase.BossPhase10 = 1;
    RespawnElement(10, 0);
    RespawnElement(7, 0);
    EXPECT_TRUE(EventsOf(10).empty());
    EXPECT_EQ(EventsOf(7).size(), 2u);  // only the first entry
}

TEST_F(RespawnTest, StrongEntryOnlyForSinglePlayerUnderscorePActors) {
    std::strcpy(Obj(11).actorName, "HEN_P");
    int strong = 0;
    // The comparison adds 1 for a call that answers kEventVariantOffset. Between 50 and 150 hits
    // in 1000 brackets a chance of about one in ten.
    for (int i = 0; i < 1000; ++i) strong += StrongEntryChance(11) == kEventVariantOffset;
    EXPECT_GT(strong, 50);
    EXPECT_LT(strong, 150);
    Play.SinglePlayerFlag = 0;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(StrongEntryChance(11), 0);
    // Single player is switched back on so that only the name can explain the zeros: HEN_PX
    // contains _P but does not end in it.
    Play.SinglePlayerFlag = 1;
    std::strcpy(Obj(11).actorName, "HEN_PX");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(StrongEntryChance(11), 0);
}

TEST_F(RespawnTest, ALayoutOfThreeCellsReEntersInFormationInOneStep) {
    // The elements after the anchor hold the layout's cells: 12 leads, and 13, 14 and 15 take
    // cells 0, 1 and 2.
    const int anchor = 12;
    Obj(anchor).layoutMember = 1;
    Obj(anchor).layoutIndex = 2;
    Obj(anchor).period = 10;
    Obj(anchor).maxN = 3;
    LayoutDef& l = LevelBlockWords.LayoutDefs[2];
    l.cellCount = 3;
    l.cellDx = {50.0f, 0.0f, -50.0f};
    l.cellDy = {0.0f, 40.0f, 0.0f};
    l.cellFlags.fill(1);
    l.secondFlag = 1;
    for (int j = 0; j <= 3; ++j) {
        El(anchor + j).renewable = 1;
        El(anchor + j).actionState = kActionNothing;
        // The followers start with a different speed, -9, so a match with the anchor's speed later
        // proves that they took it over.
        El(anchor + j).horizontalSpeed = static_cast<int16_t>(j == 0 ? 4 : -9);
        if (j > 0) {
            Obj(anchor + j).layoutCopy = 1;
            // With maxN at 0 a follower has no renewal of its own, so its entry can come only
            // through the anchor.
            Obj(anchor + j).maxN = 0;
        }
    }
    Obj(anchor).flyY = 100;
    StepClocks.GameTick = 10;
    UpdateElementTimers();
    const int speed = El(anchor).horizontalSpeed;
    const auto a = EventsOf(anchor);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(Respawn.LayoutRespawnX, a[0].code);
    EXPECT_EQ(Respawn.LayoutRespawnY, 100);
    // The cell offsets are mirrored on both axes for a formation moving right. Cell 0, at 50, then
    // enters 50 to the left of the anchor, and cell 1 at Y 100 - 40 = 60; moving left they would
    // be 50 to the right and at Y 140.
    const float sign = speed > 0 ? -1.0f : 1.0f;
    for (int j = 0; j < 3; ++j) {
        const auto m = EventsOf(anchor + 1 + j);
        ASSERT_EQ(m.size(), 2u) << j;
        EXPECT_EQ(m[0].code, static_cast<int>(static_cast<float>(Respawn.LayoutRespawnX) +
                                              sign * l.cellDx[j]));
        EXPECT_EQ(m[0].param, static_cast<int>(100.0f + sign * l.cellDy[j]));
        EXPECT_EQ(El(anchor + 1 + j).horizontalSpeed, speed);
        EXPECT_EQ(l.cellFlags[j], 0);
    }
    EXPECT_EQ(l.cellFlags[kLayoutCells], 0);
    EXPECT_EQ(l.secondFlag, 0);
    EXPECT_EQ(Respawn.LayoutRespawning, 0);
    // The whole formation costs the anchor a single renewal.
    EXPECT_EQ(Obj(anchor).maxN, 2);
}

TEST_F(RespawnTest, GroupsTakeTurns) {
    for (int i : {13, 14, 15}) Obj(i).group = 3;
    Obj(13).period = 10;
    Obj(14).period = 10;
    Obj(15).period = 10;
    LevelObjectTables.ObjectGroup[3].memberCount = 3;
    LevelObjectTables.ObjectGroup[3].members[0] = 13;
    LevelObjectTables.ObjectGroup[3].members[1] = 14;
    LevelObjectTables.ObjectGroup[3].members[2] = 15;
    // chosenMember is an index into members, not an element number, so 1 means element 14.
    LevelObjectTables.ObjectGroup[3].chosenMember = 1;
    PlayRules.RespawnDue = 1;
    StepClocks.GameTick = 100;
    // Not the current member: the group's deadlines are cleared and nothing more.
    El(14).renewDeadline = 5;
    RespawnElement(13, 0);
    EXPECT_TRUE(EventsOf(13).empty());
    for (int i : {13, 14, 15}) EXPECT_EQ(El(i).renewDeadline, 0u);
    // The current member re-enters and every member gets a new period.
    RespawnElement(14, 0);
    EXPECT_EQ(EventsOf(14).size(), 2u);
    for (int i : {13, 14, 15}) {
        // A period of 10 gives 5 to 15 times 60 ticks from tick 100, so deadlines from 400 to
        // 1000. The members that did not enter get one too.
        EXPECT_GE(El(i).renewDeadline, 100u + 5 * 60);
        EXPECT_LE(El(i).renewDeadline, 100u + 15 * 60);
    }
    EXPECT_LT(LevelObjectTables.ObjectGroup[3].chosenMember, 3);
}

TEST_F(RespawnTest, ElementTimerFilters) {
    StepClocks.GameTick = 5000;
    LevelParams.cart = 20;
    // Carriers past their deadline come back; one before it waits.
    for (int i : {16, 17, 18, 19, 20}) {
        El(i).carriedElementSlot = static_cast<int16_t>(30 + i - 16);
        El(i).actionState = kActionNothing;
        El(i).reentryDeadline = 4000;
    }
    El(17).reentryDeadline = 6000;
    El(18).killer = 1;
    // Element 18 is past its own deadline, but as a killer it must also wait for this one, which
    // lies ahead of tick 5000.
    Respawn.KillerDeadline = 9000;
    std::strcpy(El(33).name, "QOVA1");  // 19 carries a time bonus: arcade skips it
    El(20).takeCounter = 0;
    // Element 20 points at this entry, and with nothing remaining in it the element has no target
    // left to bring.
    SetTake(0, {{0, 0}});
    UpdateElementTimers();
    EXPECT_EQ(EventsOf(16).size(), 2u);
    EXPECT_TRUE(EventsOf(17).empty());
    EXPECT_TRUE(EventsOf(18).empty());
    EXPECT_TRUE(EventsOf(19).empty());
    EXPECT_TRUE(EventsOf(20).empty());
    // Once killers are unleashed the killer carrier comes too.
    Respawn.KillersUnleashed = 1;
    ClearEvents();
    UpdateElementTimers();
    EXPECT_EQ(EventsOf(18).size(), 2u);
}

TEST_F(RespawnTest, RenewalsCountDownMaxN) {
    StepClocks.GameTick = 1000;
    struct Case {
        int16_t maxN;
        int16_t after;
        bool renews;
    } cases[] = {{3, 2, true}, {kNotGiven, kNotGiven, true}, {0, 0, false}};
    int e = 21;
    for (const Case& c : cases) {
        El(e).renewable = 1;
        El(e).actionState = kActionNothing;
        Obj(e).period = 10;
        Obj(e).maxN = c.maxN;
        ++e;
    }
    UpdateElementTimers();
    e = 21;
    for (const Case& c : cases) {
        // A count of 3 drops to 2, kNotGiven sets no limit and stays as it is, and 0 blocks the
        // renewal without going negative.
        EXPECT_EQ(Obj(e).maxN, c.after) << e;
        EXPECT_EQ(EventsOf(e).size(), c.renews ? 2u : 0u) << e;
        if (c.renews) {
            EXPECT_GE(El(e).renewDeadline, 1000u + 5 * 60);
        }
        ++e;
    }
}

TEST_F(RespawnTest, TimeBonusBudgetOf45IsNeverOverspent) {
    const int seconds[] = {5, 10, 15, 20, 30, 45};
    for (unsigned seed = 1; seed <= 200; ++seed) {
        GameSrand(seed);
        Respawn.TimeBonusBudget = 45;
        int paid = 0;
        // The smallest amount is 5, so the budget is gone after nine picks at most, and 20 rounds
        // are enough to reach the -1.
        for (int i = 0; i < 20; ++i) {
            const int c = PickTimeBonus();
            if (c < 0) break;
            paid += seconds[c];
        }
        // Hitting 45 exactly means that each pick must fit what is left: with 30 paid, only 5, 10
        // or 15 may follow.
        EXPECT_EQ(paid, 45) << seed;
        EXPECT_EQ(Respawn.TimeBonusBudget, 0) << seed;
        EXPECT_EQ(PickTimeBonus(), -1);
    }
}

TEST_F(RespawnTest, ConsumeTargetCountByEntry) {
    SetTake(0, {{3, 2}, {1, 0}});
    struct Case {
        const char* what;
        int mode;
        int16_t index;
        bool answer;
    } cases[] = {
        {"classic", 1, 5, true},       {"no TAKE index", 0, -1, false},
        {"entry left", 0, 0, true},    {"entry exhausted", 0, 1, false},
        {"at the count", 0, 2, false}, {"beyond the list", 0, 40, false},
    };
    // The cases share one list, and the totals after the loop show which of them changed it. Entry
    // 0 went from {3, 2} to {2, 1}, and entry 1 lost its last wanted although the answer was
    // false. The other four cases left the list alone.
    for (const Case& c : cases) {
        Play.GameMode = c.mode;
        El(0).takeCounter = c.index;
        EXPECT_EQ(ConsumeTargetCount(0), c.answer) << c.what;
    }
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 2);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].remaining, 1);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][1].wanted, 0);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][1].remaining, 0);
    El(0).takeCounter = 1;
    EXPECT_FALSE(ConsumeTargetCount(0));
    EXPECT_EQ(LevelObjectTables.TakeLists[0][1].wanted, 0);  // not below 0
}

TEST_F(RespawnTest, GroupChainArmsTheNextMemberOfItsEntry) {
    LevelObjectTables.TakeOnlyCount = 2;
    LevelObjectTables.TakeOnly[1].replacementCount = 2;
    for (int i : {24, 25, 26}) El(i).takeOnlyEntry = 1;
    El(24).active = 1;
    El(25).active = 0;
    El(25).startX = 70.0f;
    El(25).startY = 80.0f;
    El(26).active = 1;
    // Element 25 is the only inactive member, so it is switched on at its start position and one
    // of the two replacements is used up.
    ActivateGroupChain(24);
    EXPECT_EQ(El(25).active, 1);
    EXPECT_EQ(El(25).x, 70.0f);
    EXPECT_EQ(LevelObjectTables.TakeOnly[1].replacementCount, 1);
    // All active: the first one not yet must-kill is re-armed.
    El(24).mustBeKilled = 1;
    El(25).mustBeKilled = 1;
    El(26).pointsToAward = -1;
    ActivateGroupChain(24);
    EXPECT_EQ(El(26).mustBeKilled, 1);
    EXPECT_EQ(El(26).pointsToAward, 20);
    EXPECT_EQ(LevelObjectTables.TakeOnly[1].replacementCount, 0);
    El(26).mustBeKilled = 0;
    ActivateGroupChain(24);
    EXPECT_EQ(El(26).mustBeKilled, 0);  // no replacements left
}

TEST_F(RespawnTest, EggsLaunchWithinTheLimitAndTheGuards) {
    Respawn.EggPoolStart = 30;
    // LaunchEgg takes the first idle slot from EggPoolStart on, and mode 0 is what makes a slot
    // idle. The cases below free the slots each time, so element 30 is the one launched and the
    // limit is not reached.
    for (int i = 30; i < 40; ++i) {
        El(i).actionState = 22;
        El(i).mode = 0;
        El(i).baseAnimationDelay = 3;
    }
    LevelParams.eggLimit[0] = 2;
    // An egg flies at its own speed unless that would bring it in before minTime. With delay 3 and
    // depth 80, held as 800, 1.5 seconds of 60 ticks allow 3 * 800 / 90 = 26, which replaces the
    // speed of 50. Speed 0 or depth 0 would give no movement, so the step is at least 1. Boss eggs
    // and boss throws take 30 whatever the settings.
    struct Case {
        const char* what;
        int eggSpeed;
        float minTime;
        int depth;
        bool boss;
        int bossThrow;
        int step;
    } cases[] = {
        {"egg speed", 5, 0.0f, 80, false, 0, -5},
        {"slowed to the minimum time", 50, 1.5f, 80, false, 0, -(3 * 800) / 90},
        {"egg speed 0 keeps a step", 0, 0.0f, 80, false, 0, -1},
        {"near the screen", 5, 1.5f, 0, false, 0, -1},
        {"boss egg", 5, 1.5f, 80, true, 0, -30},
        {"boss throw", 5, 1.5f, 80, false, 1, -30},
    };
    for (const Case& c : cases) {
        for (int i = 30; i < 40; ++i) El(i).mode = 0;
        LevelParams.eggSpeed[0] = c.eggSpeed;
        LevelParams.eggMinTime[0] = c.minTime;
        Respawn.BossEggThrow = static_cast<uint8_t>(c.bossThrow);
        LaunchEgg(100, 50, c.depth, c.boss);
        const Element& egg = El(30);
        EXPECT_EQ(egg.mode, 1) << c.what;
        EXPECT_EQ(egg.approachStep, c.step) << c.what;
        // Launch positions and depths are stored ten times as large, so X 100 becomes 1000 and
        // depth 80 becomes 800.
        EXPECT_EQ(egg.x, 1000.0f) << c.what;
        EXPECT_EQ(egg.frameVariant, 10 * c.depth) << c.what;
        EXPECT_EQ(egg.verticalSpeed, 20) << c.what;
    }
    Respawn.BossEggThrow = 0;
    for (int i = 30; i < 40; ++i) El(i).mode = 0;
    LaunchEgg(0, 0, 50, false);
    LaunchEgg(0, 0, 50, false);
    LaunchEgg(0, 0, 50, false);  // the limit of two is reached
    EXPECT_EQ(El(32).mode, 0);
    LaunchEgg(0, 0, 50, true);  // boss eggs ignore it
    EXPECT_EQ(El(32).mode, 1);
}

TEST_F(RespawnTest, SpecialsByKeyAndOffset) {
    Respawn.SpecialPoolStart = 30;
    for (int i = 30; i < 34; ++i) El(i).actionState = 28;
    // Only element 32 has the key 30, so the launch passes over the idle 30 and 31 to reach it.
    // Its depth comes out as 39, one less than given, while the substitute launched next keeps the
    // full 40.
    El(32).pointsToAward = 30;
    LaunchSpecial(5, 6, 40, 30, 1);
    EXPECT_EQ(El(32).mode, 1);
    EXPECT_EQ(El(32).depth, 39);
    EXPECT_EQ(El(32).x, 50.0f);
    LaunchSpecial(5, 6, 40, 30, 1);  // no idle one with the key: the first idle one
    EXPECT_EQ(El(30).mode, 1);
    EXPECT_EQ(El(30).depth, 40);
    LaunchSpecial(5, 6, 40, 0, 0);
    EXPECT_EQ(El(31).mode, 1);
}

TEST(EggValueTest, KindsChooseTheirValue) {
    LevelParams = LevelParameters{};
    LevelParams.eggPoints = {5, 10, 15};
    LevelParams.eggPower = {1, 2, 3};
    // Kinds 0 to 4 take the first value, 5 to 7 the second, 8 and 9 the third, and kind 10 is
    // worth 0. The powers are a fifth of the points, so one table serves for both.
    const int points[] = {5, 5, 5, 5, 5, 10, 10, 10, 15, 15, 0};
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(EggPoints(k), points[k]) << k;
        EXPECT_EQ(EggPower(k), points[k] / 5) << k;
    }
    EXPECT_EQ(EggPoints(-1), 0);
}

TEST_F(RespawnTest, FreeSlotsForGiftCarriers) {
    LayerTables.MainLayer = 0;
    LayerTables.LevelLayers[0].depth = 40;
    ActorTables.ActorDefs[0].Santa = 1;
    El(0).flipped = 1;
    PlaceInFreeSlot(0);
    const int b = Respawn.LevelSlotByKind[1];
    ASSERT_GE(b, 0);
    EXPECT_NE(b, kGiftSlotNone);
    EXPECT_EQ(El(0).x, static_cast<float>(SlotX[b]));
    EXPECT_EQ(El(0).y, 249.0f);
    // Two less than the main layer's 40: a smaller depth is nearer, so the element stands in front
    // of that layer.
    EXPECT_EQ(El(0).depth, 38);
    EXPECT_EQ(El(0).sequenceNumber, 15);
    EXPECT_EQ(El(0).flipped, 0);
    EXPECT_EQ(Respawn.SlotTaken[b], 1);
    // Every slot taken: the element stays where it is.
    Respawn.SlotTaken.fill(1);
    Respawn.GameSlotByKind = {0, 1, 2, 3, 4, 6};
    Respawn.LevelSlotByKind = {7, 7, 7, 7, 7, 7};
    El(1).x = 12.0f;
    PlaceInFreeSlot(1);
    EXPECT_EQ(El(1).x, 12.0f);
    LayerTables.LayerCount = 0;
}

TEST_F(RespawnTest, ResetsSetTheTimers) {
    StepClocks.GameTick = 0;
    LevelParams.clock = 1;  // 3T/4 = 0: no random part
    LevelParams.killerStartDelay = 30;
    El(0).carriedElementSlot = 5;
    std::strcpy(El(5).name, "QOVA2");
    Obj(1).period = 10;
    ResetElementTimers();
    EXPECT_EQ(El(0).reentryDeadline, 0u);
    EXPECT_GE(El(1).renewDeadline, 5u * 60);
    // In single player a delay of 30 becomes 30 * 120 = 3600 ticks; with the flag off the deadline
    // is 60000.
    EXPECT_EQ(Respawn.KillerDeadline, 30u * 120);
    Play.SinglePlayerFlag = 0;
    ResetElementTimers();
    EXPECT_EQ(Respawn.KillerDeadline, 60000u);

    // The values set here differ from what the reset gives, so a field it left out would show.
    StepClocks.GameTick = 77;
    GameEvents.FlushCounter = 9;
    Scoring.AutoHitDeadline = 5;
    GameClock.RecipeTimer1 = -40;
    ResetLevelTicks();
    EXPECT_EQ(GameClock.RecipeTimer1.load(), 120);
    EXPECT_EQ(StepClocks.GameTick, 0u);
    EXPECT_EQ(GameEvents.FlushCounter, 0);
    EXPECT_EQ(Scoring.AutoHitDeadline, 0u);
}

TEST_F(RespawnTest, NextOfThreeStartsTheFirstStillWaiting) {
    std::strcpy(El(0).name, "EGG_HHA");
    std::strcpy(El(1).name, "EGG_HHB");
    std::strcpy(El(2).name, "EGG_HHC");
    // A sequence number other than 0 counts as started. With A at 3 the first call goes to B, and
    // the second, with B now at 1, to C.
    El(0).sequenceNumber = 3;
    StartNextOfThree("EGG_HHA", "EGG_HHB", "EGG_HHC");
    EXPECT_EQ(El(1).sequenceNumber, 1);
    StartNextOfThree("EGG_HHA", "EGG_HHB", "EGG_HHC");
    EXPECT_EQ(El(2).sequenceNumber, 1);
    // A and B have started and the third name matches no element, so the call changes nothing and
    // A is not started over.
    StartNextOfThree("EGG_HHA", "EGG_HHB", "NOSUCH");
    EXPECT_EQ(El(0).sequenceNumber, 3);
}

TEST_F(RespawnTest, ParkingMovesOutOfPlay) {
    El(0).actionState = kActionFly;
    El(0).x = 3.0f;
    El(0).y = 4.0f;
    ParkElement(0);
    EXPECT_EQ(El(0).x, 10000.0f);
    EXPECT_EQ(El(0).y, 0.0f);
    EXPECT_EQ(El(0).actionState, kActionNothing);
}

}  // namespace
