/*
 * Checks the per-step element update from the bottom up: delays scaled by tempo, the tick gate,
 * the table of state handlers, then whole elements run through a built scene. The scene tests add
 * an element, set its fields, call one step or UpdateElement, and read back the element, its
 * sprite or the queued events. The steps talk through globals such as StepClocks, Play, GameEvents
 * and ElementStateHandlers, so a test that puts its own handler in the table must install the real
 * ones again before it ends.
 */
#include "game/element_update.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "game/step_clocks.h"

namespace {

struct DelayCase {
    const char* what;
    int baseDelay;
    int tempo;
    float multiplier;
    int expected;
};

// The delay is base x tempo / 100 in integers, then divided by the multiplier and cut to an int of
// at least 1. With 10, 150 and 1.2 that is 15, then 12.5, then 12. A multiplier that is zero,
// negative, NaN or infinite is taken as 1, and a quotient too large for an int is held at INT_MAX.
TEST(TempoGate, FlightDelayTable) {
    const float raisedOnce = 1.0f + 0.2f;         // one crosshair speed-up
    const float raisedTwice = raisedOnce + 0.2f;  // two
    const float inf = std::numeric_limits<float>::infinity();
    const DelayCase cases[] = {
        {"normal", 6, 100, 1.0f, 6},
        {"speed-up 1.2 in single precision", 6, 100, raisedOnce, 5},
        {"speed-up 1.4", 6, 100, raisedTwice, 4},
        {"literal 1.4", 6, 100, 1.4f, 4},
        {"tempo scales first, integer division", 7, 50, 1.0f, 3},
        {"tempo then multiplier", 10, 150, 1.2f, 12},
        {"delay 0 becomes 1", 0, 100, 1.0f, 1},
        {"tempo rounding to 0 becomes 1", 1, 10, 1.0f, 1},
        {"multiplier 0 counts as 1", 6, 100, 0.0f, 6},
        {"negative multiplier counts as 1", 6, 100, -2.0f, 6},
        {"NaN multiplier counts as 1", 6, 100, std::nanf(""), 6},
        {"infinite multiplier counts as 1", 6, 100, inf, 6},
        {"tiny multiplier stays in int range", 6, 100, 1e-30f, INT_MAX},
    };
    for (const DelayCase& c : cases)
        EXPECT_EQ(FlightDelay(c.baseDelay, c.tempo, c.multiplier), c.expected) << c.what;
}

TEST(TempoGate, SinglePrecisionMatters) {
    // In double the raised multiplier would give 4.9999998 and a delay of 4.
    const float m = 1.0f + 0.2f;
    // The float sum lies slightly above 1.2, so a double quotient falls just short of 5 and the
    // cast cuts it to 4. The float quotient rounds to exactly 5, so moving the division to double
    // would make sped-up flyers animate faster.
    EXPECT_EQ(static_cast<int>(6.0 / static_cast<double>(m)), 4);
    EXPECT_EQ(FlightDelay(6, 100, m), 5);
}

// These delays share the integer rule and the floor of 1: 5 x 50 / 100 gives 2. A script tempo
// above 1000 first loses 1000, so 1050 counts as 50 and 8 becomes 4, while exactly 1000 is used as
// it is and gives 80. The fall delay starts from a base of 6.
TEST(TempoGate, RecipeFallAndScriptDelays) {
    EXPECT_EQ(RecipeDelay(5, 100), 5);
    EXPECT_EQ(RecipeDelay(5, 50), 2);
    EXPECT_EQ(RecipeDelay(0, 100), 1);
    EXPECT_EQ(RecipeDelay(3, 20), 1);  // 60 / 100 = 0
    EXPECT_EQ(ScriptObjectDelay(8, 1050), 4);
    EXPECT_EQ(ScriptObjectDelay(8, 1000), 80);  // only above 1000 loses its offset
    EXPECT_EQ(ScriptObjectDelay(8, 100), 8);
    EXPECT_EQ(FallDelay(100), 6);
    EXPECT_EQ(FallDelay(50), 3);
    EXPECT_EQ(FallDelay(10), 1);
    EXPECT_EQ(FallDelay(200), 12);
}

// A step is due when the tick divides by the delay with no remainder: 10 works for 5 and 1 but
// leaves 1 for 3. With FrameAdvanced at 0 the same tick must not fire again, or an animation would
// step twice on one tick.
TEST(TempoGate, StepDueOnlyWhenTheTickMovedAndDivides) {
    StepClocks.GameTick = 10;
    StepClocks.FrameAdvanced = 1;
    EXPECT_TRUE(AnimationStepDue(5));
    EXPECT_TRUE(AnimationStepDue(1));
    EXPECT_FALSE(AnimationStepDue(3));
    EXPECT_TRUE(AnimationStepDue(0));  // treated as 1
    StepClocks.FrameAdvanced = 0;
    EXPECT_FALSE(AnimationStepDue(5));
    StepClocks.GameTick = 0;
}

TEST(StateTable, InstallKeepsEveryEntrySet) {
    InstallElementStateHandlers();
    for (ElementStateHandler h : ElementStateHandlers) EXPECT_NE(h, nullptr);
    EXPECT_EQ(ElementStateHandlers[kActionNothing], &ParkInNothingState);
}

}  // namespace

#include "game/game_events.h"
#include "game/level_start.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "scene_fixture.h"

namespace {

class ElementUpdateTest : public SceneTest {
protected:
    void SetUp() override { SceneTest::SetUp(); }
    // The checked look-up: with the steps inline, g++ 12 takes a plain index for a write past
    // the table on the paths where a step turned a bad index away.
    static Element& El(int e) { return ElementRecord(e); }
    // The sprite is looked up under the element's own index and dereferenced unchecked, so the
    // slot must already hold a sprite.
    static Sprite& Spr(int e) { return *Sprites.SpriteTable[e]; }
};

// The removed flag is tested before the state handler is called: the sprite is hidden, the speed
// of 5 moves nothing and the counter stays at 0.
TEST_F(ElementUpdateTest, RemovedElementsAreInvisibleAndStill) {
    const int e = AddElement(50, kActionFly, 0xF800, 100, 100);
    El(e).removed = 1;
    El(e).horizontalSpeed = 5;
    int calls = 0;
    static int* counter = &calls;
    // Table entries are plain function pointers, so this lambda cannot capture and reaches the
    // count through a static pointer.
    ElementStateHandlers[kActionFly] = [](int) { ++*counter; };
    UpdateElement(e);
    EXPECT_EQ(Spr(e).visible, 0);
    EXPECT_EQ(El(e).x, 100.0f);
    EXPECT_EQ(calls, 0);
    // The table outlives the test, so the counting handler has to be replaced here.
    InstallElementStateHandlers();
}

// NOTHING moves the element to 10000, 10000 and hides its sprite. The states in the list leave
// both the element's position and the sprite's screen placement as they were, and the sprite stays
// visible.
TEST_F(ElementUpdateTest, NothingParksAndDoNothingStatesKeepTheirPlacement) {
    const int parked = AddElement(50, kActionNothing, 0xF800, 100, 100);
    UpdateElement(parked);
    EXPECT_EQ(El(parked).x, 10000.0f);
    EXPECT_EQ(El(parked).y, 10000.0f);
    EXPECT_EQ(Spr(parked).visible, 0);
    for (int state : {2, 8, 17, 18, 23, 24, 25, 27, 30, 32, 33}) {
        const int e = AddElement(50, state, 0x07E0, 200, 200);
        const int sx = Spr(e).screenX, sy = Spr(e).screenY;
        UpdateElement(e);
        EXPECT_EQ(El(e).x, 200.0f) << state;
        EXPECT_EQ(Spr(e).visible, 1) << state;
        EXPECT_EQ(Spr(e).screenX, sx) << state;
        EXPECT_EQ(Spr(e).screenY, sy) << state;
    }
}

// A state is range-checked at both ends before it indexes the handler table, and so is the element
// index: the last two calls only have to return.
TEST_F(ElementUpdateTest, StatesOutsideTheTableDoNothing) {
    const int e = AddElement(50, kActionFly, 0xF800, 100, 100);
    for (int16_t state : {int16_t{-1}, int16_t{40}, int16_t{32767}, int16_t{-32768}}) {
        El(e).actionState = state;
        UpdateElement(e);
        EXPECT_EQ(El(e).x, 100.0f);
    }
    UpdateElement(-1);
    UpdateElement(kElementCount);
}

// A flyer's frame is its FLY frame, plus FLY count x variant, plus the model stride x size group
// when depth mode is on. At depth 47 the group is 4, so 101 + 10 x 4 + 3 x 1 gives 144. Depth 120
// is held at group 9, and a negative depth gives group 0.
TEST_F(ElementUpdateTest, FrameChoiceWithDepthModeAndVariant) {
    const int e = AddElement(47, kActionFly, 0xF800, 0, 0);
    ActorDef& a = ActorTables.ActorDefs[El(e).actorIndex];
    a.FlyFrameCount = 3;
    a.FlyFrames[0] = 100;
    a.FlyFrames[1] = 101;
    a.FlyFrames[2] = 102;
    a.ModelFrameCount = 10;
    // FlyerFrame gives -1 for an empty frame slot, so the slots the sums below can reach, up to
    // 194, are filled first.
    for (int f = 100; f < 200; ++f) AddFrame(f, 0x001F);
    El(e).sequenceNumber = 1;
    EXPECT_EQ(FlyerFrame(e), 101);
    El(e).frameVariant = 1;
    EXPECT_EQ(FlyerFrame(e), 104);  // + FLY count x variant
    El(e).depthMode = 1;
    EXPECT_EQ(FlyerFrame(e), 101 + 40 + 3);  // + stride x depth / 10
    EXPECT_EQ(El(e).sizeGroup, 4);
    El(e).depth = 120;
    EXPECT_EQ(FlyerFrame(e), 101 + 90 + 3);  // the size group is held at 9
    El(e).depth = -5;
    EXPECT_EQ(FlyerFrame(e), 101 + 3);
    // Out of range or an empty slot: nothing to place.
    El(e).sequenceNumber = 3;
    EXPECT_EQ(FlyerFrame(e), -1);
    El(e).sequenceNumber = -1;
    EXPECT_EQ(FlyerFrame(e), -1);
    El(e).sequenceNumber = 0;
    // 100 + 3 x 4000 is 12100, a frame number with nothing to show.
    El(e).frameVariant = 4000;
    EXPECT_EQ(FlyerFrame(e), -1);
    // Recipe frames: the stride term, no variant, throw frames by magnitude.
    const int16_t recipe[] = {105, -106, 11999};
    // The variant is still 4000 here, so these results also show that recipe frames leave it out.
    // Depth 20 adds 10 x 2: 105 becomes 125, and -106 is taken as 106 and becomes 126.
    El(e).depth = 20;
    EXPECT_EQ(RecipeFrame(e, recipe, 3, 0), 125);
    EXPECT_EQ(RecipeFrame(e, recipe, 3, 1), 126);
    EXPECT_EQ(RecipeFrame(e, recipe, 3, 2), -1);  // beyond the table
    EXPECT_EQ(RecipeFrame(e, recipe, 3, 3), -1);
    EXPECT_EQ(RecipeFrame(e, nullptr, 3, 0), -1);
}

TEST_F(ElementUpdateTest, PlacementKeepsTheLastOneForAFrameThatCannotBeShown) {
    const int e = AddElement(50, kActionFly, 0xF800, 100, 100);
    const int sx = Spr(e).screenX;
    El(e).x = 300.0f;
    // Frame -1 leaves the sprite at its last screen position although x has changed. The return
    // value still reports whether the element is in range, so a caller can go on with its leaving
    // check.
    EXPECT_TRUE(PlaceElement(e, -1, false) == ElementInRange(e));
    EXPECT_EQ(Spr(e).screenX, sx);
    PlaceElement(e, kFirstFrameSlot + e, false);
    EXPECT_EQ(Spr(e).screenX, 300);
}

// The plain test accepts just the sprite's own pixels, 100 to 107 on both axes. Widened, it
// accepts x from 51 to 157 and y from 71 to 137, that is 49 and 50 pixels more at the sides and 29
// and 30 above and below. The rows stand on both sides of these edges.
TEST_F(ElementUpdateTest, CrosshairSpeedUpRectangles) {
    const int e = AddElement(50, kActionFly, 0xF800, 100, 100);  // sprite 100..107 x 100..107
    struct Case {
        int x, y;
        bool widened;
        bool queued;
    } cases[] = {
        {104, 104, false, true},  {99, 104, false, false}, {108, 104, false, false},
        {104, 108, false, false}, {51, 104, true, true},   {50, 104, true, false},
        {157, 104, true, true},   {158, 104, true, false}, {104, 71, true, true},
        {104, 70, true, false},   {104, 137, true, true},  {104, 138, true, false},
    };
    for (const Case& c : cases) {
        // The queue is emptied for each row, so the count can only be 0 or 1.
        GameEvents.LocalQueue.count = 0;
        MainWindow.MouseX = c.x;
        MainWindow.MouseY = c.y;
        CrosshairSpeedUp(e, c.widened);
        EXPECT_EQ(GameEvents.LocalQueue.count, c.queued ? 1 : 0)
            << c.x << "," << c.y << " " << c.widened;
    }
    GameEvents.LocalQueue.count = 0;
    MainWindow.MouseX = MainWindow.MouseY = 104;
    CrosshairSpeedUp(e, true);
    ASSERT_EQ(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].type, 4);  // CHANGE_STATE
    EXPECT_EQ(GameEvents.LocalQueue.events[0].slot, e);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].code, 24);
    EXPECT_EQ(GameEvents.LocalQueue.events[0].param, 14);
    GameEvents.LocalQueue.count = 0;
    // Both refusals share the final count: first a multiplier already at 1.4, then a layout member
    // whose multiplier of 1.2 would still leave room.
    El(e).speedMultiplier = 1.0f + 0.2f + 0.2f;  // at the limit
    CrosshairSpeedUp(e, true);
    El(e).speedMultiplier = 1.2f;
    El(e).layoutMember = 1;
    CrosshairSpeedUp(e, true);
    EXPECT_EQ(GameEvents.LocalQueue.count, 0);
}

// Decay multiplies by 0.98 but leaves a multiplier of exactly 1 alone. A flyer moves by speed x
// multiplier, -3 x 2, from 100 to 94; an avoider ignores the multiplier and goes to 91. Outside
// single player the net speed is a percentage: -6 at 50 gives -3, so x becomes 88.
TEST_F(ElementUpdateTest, SpeedDecayAndMovement) {
    const int e = AddElement(50, kActionFly, 0xF800, 100, 100);
    El(e).speedMultiplier = 1.2f;
    DecaySpeedMultiplier(e);
    EXPECT_EQ(El(e).speedMultiplier, 1.2f * 0.98f);
    El(e).speedMultiplier = 1.0f;
    DecaySpeedMultiplier(e);
    EXPECT_EQ(El(e).speedMultiplier, 1.0f);
    El(e).horizontalSpeed = -3;
    El(e).speedMultiplier = 2.0f;
    MoveFlyerHorizontally(e);
    EXPECT_EQ(El(e).x, 94.0f);
    MoveAvoiderHorizontally(e);
    EXPECT_EQ(El(e).x, 91.0f);
    Play.SinglePlayerFlag = 0;
    Profile.SettingsBlock.netSpeed = 50;
    MoveFlyerHorizontally(e);
    EXPECT_EQ(El(e).x, 88.0f);
    // Full net speed is put back first, so that only the frozen world can explain why x stays at
    // 88.
    Profile.SettingsBlock.netSpeed = 100;
    StepClocks.WorldFrozen = 1;  // frozen flyers do not move
    MoveFlyerHorizontally(e);
    MoveAvoiderHorizontally(e);
    EXPECT_EQ(El(e).x, 88.0f);
}

// The puff starts behind the flight: flying left it appears at 100 + 12, flying right at 100 - 12,
// with its sideways motion turned to match. For the element named ROCKET only the vertical motion
// doubles, 50 to 100, and only when the second argument is true.
TEST_F(ElementUpdateTest, SmokeTrailFollowsTheFlightAndRocksDoubleInFlyOnly) {
    const int e = AddElement(50, kActionFly, 0xF800, 100, 100);
    ActorDef& a = ActorTables.ActorDefs[El(e).actorIndex];
    a.SmokeX = 12;
    a.SmokeY = 5;
    El(e).scale = 0.5f;
    El(e).horizontalSpeed = -2;
    EmitSmokeTrail(e, true);
    El(e).horizontalSpeed = 2;
    EmitSmokeTrail(e, true);
    std::snprintf(El(e).name, sizeof El(e).name, "ROCKET");
    EmitSmokeTrail(e, true);
    EmitSmokeTrail(e, false);  // INSERTION never doubles
    const struct {
        int x, y, mx, my;
    } expected[] = {
        {112, 105, 50, 50}, {88, 105, -50, 50}, {88, 105, -50, 100}, {88, 105, -50, 50}};
    for (int i = 0; i < 4; ++i) {
        const SmokePuff& p = SceneEffects.SmokePuffs[i];
        EXPECT_EQ(p.x, expected[i].x) << i;
        EXPECT_EQ(p.y, expected[i].y) << i;
        EXPECT_EQ(p.depth, 50);
        EXPECT_EQ(p.motionX, expected[i].mx) << i;
        EXPECT_EQ(p.motionY, expected[i].my) << i;
        EXPECT_EQ(p.life, 9);
    }
    a.SmokeX = 10000;  // no smoke
    EmitSmokeTrail(e, true);
    // Four puffs filled slots 0 to 3, so a life of -1 in slot 4 shows that the fifth call added
    // none.
    EXPECT_EQ(SceneEffects.SmokePuffs[4].life, -1);
}

// Being out of range is not enough to leave: the machine must be the deciding one and the element
// must be heading outward. At x -5000 a speed of 2 leads back in and keeps it, while -2 removes it
// and adds one queue entry.
TEST_F(ElementUpdateTest, LeavingTestOnTheDecidingMachineOnly) {
    const int e = AddElement(50, kActionFly, 0xF800, -100, 100);
    El(e).horizontalSpeed = -2;
    Sprites.SpriteTable[e]->parallax = 1;
    CameraPosition.ScrollWidth = 640;
    El(e).x = -5000.0f;
    PlaceElement(e, kFirstFrameSlot + e, false);
    // The rest would prove nothing for an element still in range, so the test stops here if it is.
    ASSERT_FALSE(ElementInRange(e));
    Play.SinglePlayerFlag = 0;
    SessionRoles.NetIsHost = 0;  // a client never decides
    LeavingTest(e);
    EXPECT_EQ(El(e).actionState, kActionFly);
    Play.SinglePlayerFlag = 1;
    El(e).horizontalSpeed = 2;  // moving back in: stays
    LeavingTest(e);
    EXPECT_EQ(El(e).actionState, kActionFly);
    El(e).horizontalSpeed = -2;
    ActorTables.ActorDefs[El(e).actorIndex].FlyLevel = 100;
    ElementTables.RespawnQueueLength = 0;
    LeavingTest(e);
    EXPECT_EQ(El(e).removed, 1);  // waits in the respawn queue
    EXPECT_EQ(ElementTables.RespawnQueueLength, 1);
    ElementTables.RespawnQueueLength = 0;
}

// Elements are updated in rising index order and written in place, with no copy of the step's
// starting state. Each entry is index x 10 + mode: in the first step 0 runs before the write and
// gives 0, while 2 runs after it and gives 21. Element 0 shows the write only in the second step,
// as 1.
TEST_F(ElementUpdateTest, DirectWritesReachHigherIndicesInTheSameStep) {
    // Element 1 writes into 0 and 2; the write into 2 is seen in this step.
    static std::vector<int> seen;
    // The static vector is needed by the captureless handler and outlives the test body, so it
    // starts by being emptied.
    seen.clear();
    for (int i = 0; i < 3; ++i) AddElement(50, kActionFly, 0xF800, 10 * i, 0);
    ElementStateHandlers[kActionFly] = [](int e) {
        seen.push_back(e * 10 + ElementTables.Elements[e].mode);
        if (e == 1) {
            ElementTables.Elements[0].mode = 1;
            ElementTables.Elements[2].mode = 1;
        }
    };
    UpdateAllElements();
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 21}));
    seen.clear();
    UpdateAllElements();
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 21}));
    InstallElementStateHandlers();
}

}  // namespace
