/*
 * Drives flight through game events, then checks the level start from its settings and tables to
 * the handshake that lets play begin. The flight tests build one actor and three flyers, hand
 * events to ApplyGameEvent or run the update, and read the element fields. The handshake tests
 * replace the frame pump and the key reader, so the wait runs on counted frames instead of real
 * time. All of this works on global tables and clocks, which is why the fixtures reset them before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/step_clocks.h"
#include "level/actors.h"
#include "level/elements.h"
#include "net_fixture.h"
#include "platform/game_random.h"

namespace {

// A small actor and element table built in code.
class FlightTest : public ::testing::Test {
protected:
    // Elements 0 to 2 fly with actor 0, while element 3 stays blank as the case without an actor.
    // The network and logic state is reset first, so that roles, queues and clocks from an earlier
    // test cannot change how an event is applied.
    void SetUp() override {
        ResetNetFixture();
        ResetLogicStepState();
        for (int i = 0; i < 4; ++i) ElementTables.Elements[i] = Element{};
        ElementTables.ElementCount = 4;
        ActorTables.ActorDefs[0] = ActorDef{};
        ActorDef& a = ActorTables.ActorDefs[0];
        a.FlyFrameCount = 3;
        a.InsRecipeCount = 4;
        a.InsKind = {};
        // The kinds make the first match differ from the random one: recipe 0 has no UNFEATHER,
        // while 1 and 3 both have it. The fall flags do the same with glass at 1 and 2.
        a.InsKind[0] = kInsNormal;
        a.InsKind[1] = InsUnfeather;
        a.InsKind[2] = kInsThrowsEggs;
        a.InsKind[3] = InsUnfeather | kInsThrowsEggs;
        a.AvoRecipeCount = 2;
        a.AvoFlags = {1, 2, 0};
        a.DedRecipeCount = 3;
        a.DedFlags = {};
        a.DedFlags[1] = kDedGlass;
        a.DedFlags[2] = kDedGlass;
        // One turn-back recipe means that index 0 is the only valid one, which the ACTION test
        // relies on.
        a.TbkRecipeCount = 1;
        a.Burnable = 1;
        for (int i = 0; i < 3; ++i) {
            ElementTables.Elements[i].actorIndex = 0;
            ElementTables.Elements[i].actionState = kActionFly;
        }
        // A fixed seed makes the random picks and drifts the same in each run.
        GameSrand(1);
    }
    void TearDown() override {
        TearDownNetFixture();
        ResetLogicStepState();
        ElementTables.ElementCount = 0;
        for (int i = 0; i < 4; ++i) ElementTables.Elements[i] = Element{};
    }
};

// A picker takes an element index and a mask, and returns the first recipe with, or without, the
// masked flag, or -1 if none fits. Bit 0x200 in the mask is no flag to match: it asks for a random
// choice among the matches, so 0x280 means any UNFEATHER recipe.
TEST_F(FlightTest, PickersByFlagsWithAndWithoutTheRandomBit) {
    struct Case {
        int (*picker)(int, int);
        int mask;
        int expected;  // -2: any of the matches
    };
    const Case cases[] = {
        {PickInsertionWithout, 0x80, 0},  // first without UNFEATHER
        {PickInsertionWith, 0x80, 1},     // first with it
        {PickInsertionWith, 0x40, -1},    // no match
        {PickInsertionWith, 0x240, -1},   // random, no match
        {PickAvoidWith, 0x2, 1},         {PickAvoidWithout, 0x2, 0},
        {PickFallWith, kDedGlass, 1},    {PickFallWithout, kDedGlass, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.picker(0, c.mask), c.expected) << c.mask;
    // Random: every answer is a match, and both appear.
    bool seen[4] = {};
    // Recipes 1 and 3 are the only matches, so 200 draws are ample to see both. The assertion
    // stops at the first pick outside the pair, before it could index seen with -1.
    for (int k = 0; k < 200; ++k) {
        const int s = PickInsertionWith(0, 0x280);
        ASSERT_TRUE(s == 1 || s == 3) << s;
        seen[s] = true;
    }
    EXPECT_TRUE(seen[1] && seen[3]);
    EXPECT_EQ(PickInsertionWith(3, 0x80), -1);  // no actor
}

// An ACTION event is checked before it changes the state: the code must name a state, its recipe
// index must be below the actor's count, and a falling or burned bird no longer obeys FLY. A
// refused event leaves the state as it was. Some codes end in another state: ESCAPE BACK becomes
// TURN BACK and BURNED becomes FALL DOWN.
TEST_F(FlightTest, ActionEventsSetTheStateWithTheirChecks) {
    struct Case {
        int32_t code, param;
        int16_t before, after;
    };
    const Case cases[] = {
        {kActionFly, 5, kActionAvoid, kActionFly},
        {kActionFlyDown, 2, kActionFly, kActionFly},
        {kActionInsertion, 2, kActionFly, kActionInsertion},
        {kActionInsertion, 9, kActionFly, kActionFly},  // no such recipe: skipped
        {kActionAvoid, 1, kActionFly, kActionAvoid},
        {kActionAvoid, 3, kActionFly, kActionFly},
        {kActionTurnBack, 1, kActionFly, kActionFly},  // one TBK recipe only
        {kActionEscapeBack, 0, kActionFly, kActionTurnBack},
        {kActionBurned, 0x301, kActionFly, kActionFallDown},
        {kActionFallDown, 1, kActionFallDown, kActionFallDown},
        {kActionFly, 1, kActionFallDown, kActionFallDown},  // a falling bird ignores it
        {kActionFly, 1, kActionBurned, kActionBurned},
        {kActionNothing, 0, kActionFallDown, kActionNothing},
        {45, 0, kActionFly, kActionFly},  // no such state
    };
    for (const Case& c : cases) {
        // Just the state is set anew for each row; the other fields carry over from the rows
        // before.
        ElementTables.Elements[0].actionState = c.before;
        ApplyGameEvent(GameEvent{ACTION, 0, c.code, c.param});
        EXPECT_EQ(ElementTables.Elements[0].actionState, c.after) << c.code << " " << c.param;
    }
    ElementTables.Elements[0].actionState = kActionFly;
    ElementTables.Elements[0].baseAnimationDelay = 2;
    ApplyGameEvent(GameEvent{ACTION, 0, kActionAvoid, 0});
    EXPECT_FLOAT_EQ(ElementTables.Elements[0].speedMultiplier, 1.0f);  // never below 1
    ElementTables.Elements[0].actionState = kActionFly;
    ElementTables.Elements[0].horizontalSpeed = 7;
    // The low byte of the parameter is the fall recipe, here 2. The flight speed of 7 is handed to
    // motion x, so the bird keeps drifting forward as it falls.
    ApplyGameEvent(GameEvent{ACTION, 0, kActionFallDown, 0x0302});
    EXPECT_EQ(ElementTables.Elements[0].fallDownRecipeIndex, 2);
    EXPECT_EQ(ElementTables.Elements[0].fallSpeedInTenths, -60);
    EXPECT_EQ(ElementTables.Elements[0].motionX, 7);
    EXPECT_EQ(ElementTables.Elements[0].fallingMarks[1], 1);
    // An insertion glides from rest, whatever the last insertion or fall left in motion y.
    ElementTables.Elements[0].actionState = kActionFly;
    // Leftover motion is planted here on purpose; without the reset at the start of an insertion
    // it would be carried into the glide.
    ElementTables.Elements[0].motionX = 4;
    ElementTables.Elements[0].motionY = 37;
    ElementTables.Elements[0].fallSpeedInTenths = 370;
    ApplyGameEvent(GameEvent{ACTION, 0, kActionInsertion, 1});
    EXPECT_EQ(ElementTables.Elements[0].motionX, 0);
    EXPECT_EQ(ElementTables.Elements[0].motionY, 0);
    EXPECT_EQ(ElementTables.Elements[0].fallSpeedInTenths, 0);
    // Slots from the wire outside the table change nothing.
    for (int32_t slot : {-1, 3, 4, 999, 100000})
        ApplyGameEvent(GameEvent{ACTION, slot, kActionFly, 1});
    // Slot 3 is inside the element count of 4 but was never given an actor, so it must be refused
    // by a check other than the one on the count.
    EXPECT_EQ(ElementTables.Elements[3].actionState, 0);
}

// A slot of 10000 or more carries a flag as well as an index: 10001 is element 1 with the flag
// set. NEW_POSITION turns the flag into the frame variant, and kKeepY leaves y at 50. SET_POSITION
// turns it into the flight direction: a plain slot leaves the speed at -5, a flagged one at 5.
TEST_F(FlightTest, NewAndSetPositionVariants) {
    ActorTables.ActorDefs[0].FlyFrameCount = 0;  // no FLY frames: frame 0
    ElementTables.Elements[1].y = 50.0f;
    ApplyGameEvent(GameEvent{NEW_POSITION, 10001, 300, kKeepY});
    EXPECT_EQ(ElementTables.Elements[1].sequenceNumber, 0);
    EXPECT_EQ(ElementTables.Elements[1].frameVariant, 1);
    EXPECT_EQ(ElementTables.Elements[1].x, 300.0f);
    EXPECT_EQ(ElementTables.Elements[1].y, 50.0f);
    ApplyGameEvent(GameEvent{NEW_POSITION, 1, 10, 20});
    EXPECT_EQ(ElementTables.Elements[1].frameVariant, 0);
    EXPECT_EQ(ElementTables.Elements[1].startY, 20.0f);

    ElementTables.Elements[1].horizontalSpeed = 5;
    ApplyGameEvent(GameEvent{SET_POSITION, 1, 400, 70});
    EXPECT_EQ(ElementTables.Elements[1].horizontalSpeed, -5);
    EXPECT_EQ(ElementTables.Elements[1].x, 400.0f);
    // From here the element belongs to a client, which does not jump to a received position but
    // steers toward it with a correction speed.
    SetRole(Role::Client, 0);
    ApplyGameEvent(GameEvent{SET_POSITION, 10001, 1600, 200});  // mirrored, far ahead
    EXPECT_EQ(ElementTables.Elements[1].horizontalSpeed, 5);
    EXPECT_EQ(ElementTables.Elements[1].x, 400.0f);  // steered, not moved
    // The target is 1200 away, yet the correction stops at 20 because 5 + 20 reaches the limit of
    // 25. The farther target of 3000 below gives the same 20.
    EXPECT_FLOAT_EQ(ElementTables.Elements[1].correctionVx,
                    20.0f);  // speed + correction at most 25
    ApplyGameEvent(GameEvent{SET_POSITION, 10001, 3000, 200});
    EXPECT_FLOAT_EQ(ElementTables.Elements[1].correctionVx, 20.0f);
    EXPECT_FLOAT_EQ(ElementTables.Elements[1].correctionVy, 2.0f);
}

// The slot flag changes the meaning of several codes. For code 32 a flagged slot takes the shot
// count from 0 to 10 and a plain one then from 10 to 11. For code 23 the hit value is the
// magnitude of the parameter, so -9 is stored as 9.
TEST_F(FlightTest, ChangeStateCodes) {
    ElementTables.Elements[2].horizontalSpeed = 3;
    ApplyGameEvent(GameEvent{CHANGE_STATE, 10002, 23, -9});
    EXPECT_EQ(ElementTables.Elements[2].strongHit, 1);
    EXPECT_EQ(ElementTables.Elements[2].hitValue, 9);
    EXPECT_EQ(ElementTables.Elements[2].directionFlag, 1);
    EXPECT_EQ(ElementTables.Elements[2].horizontalSpeed, 9);
    // The drift is drawn at random, so the test can only hold it to the range -2 to 2.
    EXPECT_GE(ElementTables.Elements[2].randomDrift, -2);
    EXPECT_LE(ElementTables.Elements[2].randomDrift, 2);
    ApplyGameEvent(GameEvent{CHANGE_STATE, 10002, 32, 1});
    EXPECT_EQ(ElementTables.Elements[2].shotsReceived, 10);
    ApplyGameEvent(GameEvent{CHANGE_STATE, 2, 32, 1});
    EXPECT_EQ(ElementTables.Elements[2].shotsReceived, 11);
    // Code 24 is the event that the crosshair speed-up queues; it leaves the multiplier at 1.2.
    ApplyGameEvent(GameEvent{CHANGE_STATE, 2, 24, 0});
    EXPECT_FLOAT_EQ(ElementTables.Elements[2].speedMultiplier, 1.2f);
    // For code 18 the slot is a layer number and not an element. The call only has to return.
    ApplyGameEvent(GameEvent{CHANGE_STATE, 40, 18, 5});  // no such layer: nothing
}

// A client runs the same flight code for 599 ticks, long enough for many FLY cycles, yet must
// queue no event. A decision taken on a client as well would compete with the one that arrives
// from the deciding machine.
TEST_F(FlightTest, FlyDecisionsOnlyOnTheDecidingMachine) {
    InstallElementStateHandlers();
    SetRole(Role::Client, 0);
    StepClocks.FrameAdvanced = 1;
    for (StepClocks.GameTick = 1; StepClocks.GameTick < 600; ++StepClocks.GameTick)
        UpdateAllElements();
    EXPECT_EQ(GameEvents.ApplyQueue.count, 0);
}

// A flyer takes the element it carries along and leaves the flight decisions at the end of its
// cycle alone (no draw); a carry slot past the records in use counts as carrying nothing.
TEST_F(FlightTest, ACarrierTakesItsElementAlongAndMakesNoDecision) {
    // The updates below dispatch through the handler table, so it is filled first and the test
    // does not depend on what ran before it.
    InstallElementStateHandlers();
    const int savedLevel = Play.LevelNumber;
    Play.LevelNumber = 7;  // no level's own offset below the carrier
    StepClocks.FrameAdvanced = 1;
    StepClocks.GameTick = 7;  // no position event this step
    // The carried index is slot + 3 x choice: 3 + 0 and 0 + 3 both reach element 3, while 1 + 3
    // gives 4, past the count. A negative slot means nothing is carried even when the sum is a
    // valid index, as -2 + 3 = 1 shows.
    const struct {
        int16_t slot, choice;
        bool carries;
    } cases[] = {{3, 0, true}, {0, 1, true}, {-1, 0, false}, {1, 1, false}, {-2, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " + 3 x " << c.choice);
        Element& carrier = ElementTables.Elements[0];
        // The carried element is rebuilt for each case, so values copied in one case cannot pass
        // for a result in the next.
        ElementTables.Elements[3] = Element{};
        carrier.x = 500.0f;
        carrier.y = 40.0f;
        carrier.depth = 30;
        carrier.sequenceNumber = 2;  // the last FLY frame: the cycle ends this step
        carrier.carriedElementSlot = c.slot;
        carrier.carryChoice = c.choice;
        // The generator state tells whether a number was drawn: it must be unchanged when the
        // flyer carries something and changed when it decides freely.
        const uint32_t before = GameRandState();
        UpdateElement(0);
        const Element& carried = ElementTables.Elements[3];
        EXPECT_EQ(carried.x, c.carries ? 250.0f : 0.0f);
        EXPECT_EQ(carried.y, c.carries ? 40.0f : 0.0f);
        EXPECT_EQ(carried.depth, c.carries ? 30 : 0);
        EXPECT_EQ(carried.pointsToAward, c.carries ? 20 : 0);
        EXPECT_EQ(GameRandState() == before, c.carries);
        EXPECT_EQ(carrier.sequenceNumber, 0);
    }
    Play.LevelNumber = savedLevel;
}

// The settings switch on one after another as the level rises: alpha parts from 3, the drawing of
// optional layers from 4, of the always layers from 5, and clouds from 6.
TEST(LevelStartTest, DetailLevels) {
    struct Case {
        int level;
        uint8_t clouds, always, on, alpha;
    };
    const Case cases[] = {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 1}, {4, 0, 0, 1, 1},
                          {5, 0, 1, 1, 1}, {6, 1, 1, 1, 1}, {10, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        ApplyDetailLevel(c.level);
        EXPECT_EQ(LevelStart.CloudsShown, c.clouds) << c.level;
        EXPECT_EQ(LevelStart.LayerDrawFlagAlways, c.always) << c.level;
        EXPECT_EQ(LevelStart.LayerDrawFlagOn, c.on) << c.level;
        EXPECT_EQ(LevelStart.StaticAlphaParts, c.alpha) << c.level;
    }
    // Starting from level 0 makes a wrong clamp visible, since 11 taken as 10 would turn the
    // clouds on.
    ApplyDetailLevel(0);
    ApplyDetailLevel(11);  // outside 0..10: nothing changes
    ApplyDetailLevel(-1);
    EXPECT_EQ(LevelStart.CloudsShown, 0);
    ApplyDetailLevel(6);
}

// The percentage is count x 100 / expected files, taken before the count goes up: 35 of 70 gives
// 50, where 36 would give 51. It is held at 100, and an expected count of 0 also gives 100 instead
// of a division by zero. Entry 0 serves when level progress is off or the level is outside the
// table.
TEST(LevelStartTest, ProgressCapsAndGuards) {
    const int saved = Play.LevelNumber;
    struct Case {
        uint8_t on;
        int level, count, percent;
    };
    const Case cases[] = {
        {1, 12, 35, 50},    // the menu scene: 70 expected
        {1, 12, 500, 100},  // more than expected
        {0, 12, 45, 50},    // before the assets: entry 0 (90)
        {1, 22, 3, 100},    // entry 0 expected files: 100
        {1, 40, 45, 50},    // outside the table: entry 0
        {1, -1, 45, 50},
    };
    for (const Case& c : cases) {
        LevelResources.LevelProgressOn = c.on;
        Play.LevelNumber = c.level;
        LevelResources.LoadingFileCount = c.count;
        AdvanceLoadingProgress("X.SPR");
        EXPECT_EQ(LevelResources.LoadingPercent, c.percent) << c.level << " " << c.count;
        EXPECT_EQ(LevelResources.LoadingFileCount, c.count + 1);
    }
    Play.LevelNumber = saved;
    ResetGameplayAssets();
}

TEST(LevelStartTest, HudSlotNames) {
    struct Case {
        int slot;
        const char* name;
        int archive;
    };
    const Case cases[] = {
        {0, "GUNS\\PISTOLET.SPR", 0},
        {11, "GUNS\\MIOTACZ1.SPR", 0},
        {12, "CYFRY\\0.SPR", 0},
        {37, "BLT\\P\\PISTOLET0016.SPR", 0},
        {38, "", 0},
        {106, "BLT\\LASER\\1.SPR", 0},
        {202, "FRANK\\D0730001.SPR", 0},
        {218, "LOGO.SPR", 1},
        {231, "KURAS\\TRO20I02.SPR", 0},
        {249, "DECHA.SPR", 0},
        {190, "", 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the archive is written on each call, also for the slots that
        // have no sprite.
        int archive = -1;
        EXPECT_STREQ(HudSpriteName(c.slot, &archive), c.name) << c.slot;
        EXPECT_EQ(archive, c.archive) << c.slot;
    }
}

// The clock stays at 0 in mode 0 of single player. In mode 1 level 5 gets its table time plus the
// stats clock, 90 + 7 = 97, while level 21 gets its 40 alone. Outside single player level 5 starts
// from the plain 90, although the mode is still 1.
TEST(LevelStartTest, LevelClockByModeAndLevel) {
    const int savedLevel = Play.LevelNumber;
    const int savedMode = Play.GameMode;
    const uint8_t savedSingle = Play.SinglePlayerFlag;
    LevelFlow.LevelTimeTable[5] = 90;
    LevelFlow.LevelTimeTable[21] = 40;
    PlayRules.StatsClock = 7;
    Play.SinglePlayerFlag = 1;
    Play.GameMode = 0;
    Play.LevelNumber = 5;
    StartLevelClock();
    EXPECT_EQ(LevelFlow.LevelClock.load(), 0);
    Play.GameMode = 1;
    StartLevelClock();
    EXPECT_EQ(LevelFlow.LevelClock.load(), 97);
    Play.LevelNumber = 21;
    StartLevelClock();
    EXPECT_EQ(LevelFlow.LevelClock.load(), 40);
    Play.SinglePlayerFlag = 0;
    Play.LevelNumber = 5;
    StartLevelClock();
    EXPECT_EQ(LevelFlow.LevelClock.load(), 90);
    Play.SinglePlayerFlag = savedSingle;
    Play.LevelNumber = savedLevel;
    Play.GameMode = savedMode;
    PlayRules.StatsClock = 0;
    LevelFlow.LevelClock = 0;
}

// The pump and key lambdas capture nothing, so they share their count and switches with the tests
// through these globals.
int g_pumps = 0;
bool g_escape = false;
bool g_startAt = false;

class HandshakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNetFixture();
        ResetLogicStepState();
        g_pumps = 0;
        g_escape = false;
        // Each pump counts as one frame. The handshake measures its banner delay and its limit by
        // NetFrameCounter, so without this step the wait would never reach them.
        LevelStartPumpHook = [] {
            ++g_pumps;
            LogicStep.NetFrameCounter += 1;
            // The start event is queued and applied within the pump of frame 50, as if it had come
            // in from the network during that frame.
            if (g_startAt && LogicStep.NetFrameCounter == 50) {
                QueueEvent(iActionStartGame, 0, 0, 0);
                ApplyEvents();
            }
        };
        LogicInput.keyPressed = [](int code) -> uint8_t {
            // Esc reads as down, 0x80, only from frame 131 on, which puts the key press after the
            // banner has appeared.
            return code == kKeyEscape && g_escape && LogicStep.NetFrameCounter > 130 ? 0x80 : 0;
        };
        App.AppState = kStateLoading;
    }
    void TearDown() override {
        LevelStartPumpHook = DefaultLevelStartPump;
        TearDownNetFixture();
        ResetLogicStepState();
        // SetUp does not clear this switch, so it is cleared here; otherwise the next test would
        // receive a start at frame 50.
        g_startAt = false;
    }
};

// The wait must end in the frame in which the start arrives, so the counter stands at exactly 50.
// That is before the banner is due, and both wait flags are down again when play begins.
TEST_F(HandshakeTest, PlayBeginsWhenTheStartArrives) {
    SetRole(Role::Client, 0);
    g_startAt = true;
    EXPECT_TRUE(RunStartHandshake());
    EXPECT_EQ(GameEvents.WaitingForStart, 0);
    EXPECT_EQ(Banner.WaitBannerShown, 0);
    EXPECT_EQ(LevelStart.StartWaitFlag, 0);
    EXPECT_EQ(LogicStep.NetFrameCounter, 50);
    EXPECT_EQ(GameEvents.SendReadyDue, 1);
}

// Giving up returns false and sets the game over state. StartWaitFlag stays at 1 here, unlike
// after a successful start, while WaitingForStart is cleared in both cases.
TEST_F(HandshakeTest, EscapeAfterTheBannerEndsInGameOver) {
    SetRole(Role::Client, 0);
    g_escape = true;
    EXPECT_FALSE(RunStartHandshake());
    EXPECT_EQ(App.AppState, kStateGameOver);
    EXPECT_EQ(LevelStart.StartWaitFlag, 1);
    EXPECT_EQ(GameEvents.WaitingForStart, 0);
    // Banner up at 121, Esc at 131, then the pump to 200 and 60 frames more.
    EXPECT_EQ(g_pumps, 200 + 60);
}

// A client that has left can never report ready, so its slot is counted as ready for it. Slot 0 is
// active and silent, which keeps AllPlayersReady at 0 and leaves the frame limit as the only way
// out. The wait ends once the counter is above 7200, so at pump 7201.
TEST_F(HandshakeTest, TheFrameLimitEndsAWaitAndGoneSlotsAreReady) {
    SetRole(Role::Host);
    GameEvents.PlayerSlotActive = {1, 1, 0};
    FakeClients()[1].left = 1;
    EXPECT_FALSE(RunStartHandshake());
    EXPECT_EQ(GameEvents.PlayerSlotReady[1], 1);
    EXPECT_EQ(GameEvents.PlayerSlotReady[0], 0);
    EXPECT_EQ(GameEvents.AllPlayersReady, 0);
    // Past 7200 the banner clearing does not wait for frame 200 again.
    EXPECT_EQ(g_pumps, 7201 + 60);
}

}  // namespace
