/*
 * Drives falling and rising elements through their whole course, from the action event that starts
 * them to the exit that queues, parks or resets them. Events go through ApplyGameEvent, then each
 * update reads the global tick, the animation flag and the recipe of actor 0. That recipe points
 * into arrays held by the fixture, so a test can change a command or flag between two ticks and
 * the next update sees it. Tests that loop over cases rebuild the fixture by hand for each one.
 * The last tests run the same updates with extreme records and with a null audio device whose
 * calls are counted.
 */
#include "game/element_fall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/flight.h"
#include "game/hidden_targets.h"
#include "game/scene_effects.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/recipes.h"
#include "platform/timers.h"
#include "qftool/wav_writer.h"
#include "respawn_fixture.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

// Entries in each recipe, so the last valid fallDownFrame is 5.
constexpr int kFrames = 6;
constexpr int kSpriteSlot = 700;

// The actor's recipe holds raw pointers into the vectors of this fixture. Tests write single
// entries in place; anything that resizes a vector after SetUp would leave the actor with a
// dangling pointer.
class FallTest : public RespawnTest {
protected:
    void SetUp() override {
        RespawnTest::SetUp();
        frames.assign(kFrames, 0);
        ops.assign(kFrames, 0);
        arg1.assign(kFrames, 0);
        arg2.assign(kFrames, 0);
        sounds.assign(kFrames, -1);
        volumes.assign(kFrames, 100);
        ActorDef& a = ActorTables.ActorDefs[0];
        // Both recipes share the same frames, but only the first gets commands, arguments and
        // sounds here.
        a.DedRecipeCount = 2;
        for (int r = 0; r < 2; ++r) {
            a.DedFrames[r] = frames.data();
            a.DedCount[r] = kFrames;
            a.DedFlags[r] = kDedNormal;
            a.DedTempo[r] = 100;
        }
        a.DedOp[0] = ops.data();
        a.DedArg1[0] = arg1.data();
        a.DedArg2[0] = arg2.data();
        a.DedSound[0] = sounds.data();
        a.DedSoundP1[0] = volumes.data();
        a.SmokeX = 10000;
        CameraPosition.ScrollHeight = 600;
        InstallElementStateHandlers();
        // Motion is scaled by (100 - depth) / 100, so depth 0 lets the tests expect unscaled
        // steps.
        for (int i = 0; i < kCount; ++i) El(i).depth = 0;
    }
    void TearDown() override {
        // The elements let go of the sprite slot before the sprite is deleted, so none is left
        // naming a freed sprite. Deleting a null entry is harmless in tests that never called
        // GiveSprite.
        for (int i = 0; i < kCount; ++i) El(i).spriteIndex = -1;
        delete Sprites.SpriteTable[kSpriteSlot];
        Sprites.SpriteTable[kSpriteSlot] = nullptr;
        RespawnTest::TearDown();
    }

    // The state check holds only for FALL_DOWN, so tests that start an angel call ApplyGameEvent
    // themselves. A failed assertion leaves this helper but not the calling test.
    static void StartFall(int e, int recipe, int state = kActionFallDown) {
        ApplyGameEvent(GameEvent{ACTION, e, state, recipe});
        ASSERT_EQ(El(e).actionState, kActionFallDown) << "the fall must start";
    }
    // There is a single sprite for the whole fixture. A second call reuses it and changes its
    // mirroring, also for an element that was given it earlier.
    static Sprite& GiveSprite(int e, int mirrored = 0) {
        if (!Sprites.SpriteTable[kSpriteSlot])
            Sprites.SpriteTable[kSpriteSlot] = new Sprite(mirrored);
        Sprites.SpriteTable[kSpriteSlot]->mirrored = mirrored;
        El(e).spriteIndex = kSpriteSlot;
        return *Sprites.SpriteTable[kSpriteSlot];
    }
    // One tick: GameTick moves on and the element updates.
    static void Tick(int e, bool advanced = true) {
        // The tick moves before the update, so a test that sets GameTick to 5 gets an update at
        // tick 6. At tempo 100 the recipe steps on every sixth tick, which is why tests set 5, 11,
        // 17 and so on. With advanced false the element moves but its recipe does not step.
        StepClocks.GameTick += 1;
        StepClocks.FrameAdvanced = advanced ? 1 : 0;
        UpdateElement(e);
    }
    static int Puffs() {
        int n = 0;
        // A life of -1 marks a free puff slot.
        for (const SmokePuff& p : SceneEffects.SmokePuffs) n += p.life != -1;
        return n;
    }

    std::vector<int16_t> frames, ops, arg1, arg2, sounds, volumes;
};

// The steps fit a speed in tenths that starts at -60 and gains 15 a tick, cut towards zero: -45
// gives -4, -15 gives -1, 15 gives 1. The first -6 comes twice because the position uses the speed
// from before the gain. At depth 50 each step is halved, so -6 becomes -3.
TEST_F(FallTest, BallisticFallLagsOneTickAndScalesWithDepth) {
    const float expected[] = {-6, -6, -4, -3, -1, 0, 1, 3, 4, 6};
    for (int depth : {0, 50}) {
        SetUp();
        El(0).depth = static_cast<int16_t>(depth);
        StartFall(0, 0);
        for (float step : expected) {
            const float y = El(0).y;
            Tick(0, false);
            EXPECT_FLOAT_EQ(El(0).y - y, step * static_cast<float>(100 - depth) / 100.0f) << depth;
        }
        TearDown();
    }
    // The loop ended with TearDown and the framework calls it once more after the test, so the
    // fixture is set up again for that call.
    SetUp();
}

// Each row is one update from position 0,0, where p is the recipe's parameter and k the frame
// reached. The rows sit on both sides of the limit: with p = 2, CONST0 is still at k = 1 and falls
// 15 at k = 2, while GLASS is still at k = 2 and falls 2 at k = 3.
TEST_F(FallTest, OneTickOfMotionByFallKind) {
    struct Case {
        const char* what;
        int flags, kind, p, k, speed;
        float dx, dy;
    } cases[] = {
        {"ballistic", kDedNormal, kFallKindDefault, 0, 0, 4, 4, -6},
        {"CONST flag at depth 0, FALL 6", kDedConst, kFallKindDefault, 0, 0, 4, 0, 15},
        {"FALL CONST kind", kDedNormal, kFallKindConst, 0, 0, 4, 0, 15},
        {"FALL PLANE kind: no motion", kDedNormal, kFallKindPlane, 0, 0, 4, 0, 0},
        {"CONST0 before p", kDedConst0, kFallKindDefault, 2, 1, 4, 0, 0},
        {"CONST0 from p", kDedConst0, kFallKindDefault, 2, 2, 4, 0, 15},
        {"GLASS at p", kDedGlassFall, kFallKindDefault, 2, 2, 4, 0, 0},
        {"GLASS after p", kDedGlassFall, kFallKindDefault, 2, 3, 4, 0, 2},
        {"GLIDER after p, no smoke", kDedGlider, kFallKindDefault, 0, 1, 10, 10, -5},
        {"GLIDER before p", kDedGlider, kFallKindDefault, 1, 1, -10, -10, 0},
        {"PLANE after p", kDedPlane, kFallKindDefault, 0, 1, 8, 8, 2},
        {"UNFEATHER0 drifts before p", kDedUnfeather0, kFallKindDefault, 3, 0, 4, 4, 0},
        {"UNFEATHER0 falls from p", kDedUnfeather0, kFallKindDefault, 3, 3, 4, 4, -6},
        {"STAY stays", kDedStay, kFallKindDefault, 0, 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ActorDef& a = ActorTables.ActorDefs[0];
        a.DedFlags[0] = static_cast<int16_t>(c.flags);
        a.DedFallKind[0] = static_cast<int16_t>(c.kind);
        a.DedParam[0] = static_cast<int16_t>(c.p);
        // Set before the start, because the fall takes its sideways motion from the speed the
        // element has then.
        El(0).horizontalSpeed = static_cast<int16_t>(c.speed);
        StartFall(0, 0);
        // Written after the start event, so that starting the fall cannot replace the frame under
        // test.
        El(0).fallDownFrame = static_cast<int16_t>(c.k);
        StepClocks.GameTick = 2;  // even, not a multiple of 5 or 6
        StepClocks.FrameAdvanced = 0;
        // UpdateElement is called directly because Tick would move the clock on to 3, an odd tick.
        UpdateElement(0);
        EXPECT_FLOAT_EQ(El(0).x, c.dx) << c.what;
        EXPECT_FLOAT_EQ(El(0).y, c.dy) << c.what;
        TearDown();
    }
    SetUp();
}

// Tick 10 takes one off the drift, so 3 becomes 2 and -3 becomes -2; tick 11 leaves it alone. A
// drift of 0 must stay 0 and not swing to the other side.
TEST_F(FallTest, DriftDecaysTowardsZeroEveryFifthTick) {
    for (int16_t vx : {3, -3, 0}) {
        StartFall(1, 0);
        El(1).motionX = vx;
        StepClocks.GameTick = 9;
        Tick(1, false);  // tick 10
        EXPECT_EQ(El(1).motionX, vx > 0 ? vx - 1 : vx < 0 ? vx + 1 : 0);
        Tick(1, false);
        EXPECT_EQ(El(1).motionX, vx > 0 ? vx - 1 : vx < 0 ? vx + 1 : 0);
        // Back to flying, so the next drift value gets a fall started afresh.
        El(1).actionState = kActionFly;
    }
}

TEST_F(FallTest, SmokeOfGlidersPlanesAndBurntBirds) {
    ActorDef& a = ActorTables.ActorDefs[0];
    a.DedFlags[0] = kDedGlider;
    a.SmokeX = 12;
    El(2).horizontalSpeed = -10;
    StartFall(2, 0);
    StepClocks.GameTick = 2;
    Tick(2, false);  // odd tick: a puff
    EXPECT_EQ(Puffs(), 1);
    Tick(2, false);
    EXPECT_EQ(Puffs(), 1);

    ResetSmokePuffs();
    // Element 2 is still falling from the glider part. The flags are read from the recipe at each
    // update, so it smokes as a plane without a new start.
    a.DedFlags[0] = kDedPlane;
    StepClocks.GameTick = 0;
    for (int i = 0; i < 12; ++i) Tick(2, false);
    EXPECT_EQ(Puffs(), 2);  // ticks 6 and 12

    // Burnt: a puff on animation steps that fall on even ticks (delay 3 here).
    ResetSmokePuffs();
    a.DedFlags[0] = kDedNormal;
    // Tempo 50 halves the six ticks of tempo 100, so the recipe steps on ticks 3 and 6. Only 6 is
    // even, which gives one puff in four ticks.
    a.DedTempo[0] = 50;
    Sprite& s = GiveSprite(3);
    s.darkened = 1;
    El(3).y = -200.0f;
    StartFall(3, 0);
    StepClocks.GameTick = 2;
    Tick(3);  // 3: odd
    EXPECT_EQ(Puffs(), 0);
    Tick(3);
    Tick(3);
    Tick(3);  // 6: even
    EXPECT_EQ(Puffs(), 1);
}

// The actor has two recipes and the event asks for number 5. The element must keep its state,
// place and frame, and no recipe data may be read through the bad index.
TEST_F(FallTest, ARecipeIndexBeyondTheActorFreezesTheElement) {
    El(4).x = 10.0f;
    El(4).y = 20.0f;
    StartFall(4, 5);
    for (int i = 0; i < 20; ++i) Tick(4);
    EXPECT_EQ(El(4).actionState, kActionFallDown);
    EXPECT_EQ(El(4).x, 10.0f);
    EXPECT_EQ(El(4).y, 20.0f);
    EXPECT_EQ(El(4).fallDownFrame, 0);
}

TEST_F(FallTest, AStayRecipeDropsOutAtItsLastFrameAndLeaves) {
    ActorTables.ActorDefs[0].DedFlags[0] = kDedStay;
    Play.GameMode = 1;  // the fall takes its place: it re-enters
    StartFall(5, 0);
    int steps = 0;
    bool dropped = false;
    // Six entries of six ticks each take about 36 ticks, so the limit of 200 is reached only if
    // the element never leaves.
    while (El(5).removed == 0 && steps < 200) {
        Tick(5);
        ++steps;
        // A y of 50000 is far below the scroll height of 600, so the ordinary exit for elements
        // below the view then takes the bird away.
        if (!dropped && El(5).y == 50000.0f) {
            dropped = true;
            EXPECT_EQ(El(5).fallDownFrame, kFrames - 1);  // only once every frame was shown
        }
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(El(5).removed, 1);  // queued for its re-entry
    EXPECT_EQ(El(5).y, 50000.0f);
}

// The exits leave different traces: a queued element has removed set, a parked one is in NOTHING
// at once, and a renewable one only has an event recorded, so its state is still FALL_DOWN when
// checked. A client shows none of these and keeps its falling mark.
TEST_F(FallTest, ExitsOnTheDecidingMachine) {
    struct Case {
        const char* what;
        int mode;
        bool renewable, glassInDepth, client;
        const char* expect;  // "queue", "park", "nothing", "stay"
    } cases[] = {
        {"a counted fall re-enters", 1, false, false, false, "queue"},
        {"no place left: parked", 0, false, false, false, "park"},
        {"renewable: reset to NOTHING", 0, true, false, false, "nothing"},
        {"glass in depth mode re-enters", 0, false, true, false, "queue"},
        {"a client never decides", 1, false, false, true, "stay"},
    };
    for (const Case& c : cases) {
        SetUp();
        Play.GameMode = c.mode;
        if (c.client) Play.SinglePlayerFlag = 0;
        El(6).renewable = c.renewable ? 1 : 0;
        if (c.glassInDepth) {
            ActorTables.ActorDefs[0].DedFlags[0] = kDedGlassFall;
            El(6).depthMode = 1;
        }
        StartFall(6, 0);
        // Already below the view, so the first update has to decide the exit.
        El(6).y = 60000.0f;
        StepClocks.GameTick = 5;
        Tick(6);
        const std::string expect = c.expect;
        EXPECT_EQ(El(6).removed, expect == "queue" ? 1 : 0) << c.what;
        EXPECT_EQ(El(6).actionState, expect == "park" ? kActionNothing : kActionFallDown) << c.what;
        const auto ev = EventsOf(6);
        EXPECT_EQ(ev.size(), expect == "nothing" ? 1u : 0u) << c.what;
        if (expect == "nothing") {
            EXPECT_EQ(ev[0].param, kKeepY) << c.what;
        }
        EXPECT_EQ(El(6).fallingMarks[1], c.client ? 1 : 0) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(FallTest, DedCommands) {
    Play.GameMode = 1;
    // JMP back far: the frame never goes below the first entry.
    ops[0] = static_cast<int16_t>(RecipeOp::JMP);
    // The jump and the normal step forward are added before the limit is applied, so the frame
    // ends at 0 and not at 1.
    arg1[0] = -30000;
    StartFall(7, 0);
    El(7).y = -100.0f;
    StepClocks.GameTick = 5;
    Tick(7);
    EXPECT_EQ(El(7).fallDownFrame, 0);
    // From entry 0 the jump adds 2 and the step adds 1, which lands on entry 3.
    arg1[0] = 2;
    StepClocks.GameTick = 11;
    Tick(7);
    EXPECT_EQ(El(7).fallDownFrame, 3);

    // HIDE (the fall counts in classic mode, so it waits in the queue from there).
    ops[3] = static_cast<int16_t>(RecipeOp::HIDE);
    StepClocks.GameTick = 17;
    Tick(7);
    EXPECT_EQ(El(7).y, 50000.0f);

    // STAY rewrites the actor's recipe: another element of the actor falls by it.
    ops[0] = static_cast<int16_t>(RecipeOp::STAY);
    // Each command that rewrites the recipe gets a fresh element, whose fall starts at entry 0
    // where the command stands. The flags left by the command before do not stop the next one from
    // running.
    StartFall(8, 0);
    StepClocks.GameTick = 23;
    Tick(8);
    EXPECT_EQ(ActorTables.ActorDefs[0].DedFlags[0], kDedStay);
    StartFall(9, 0);
    const float y = El(9).y;
    // No animation step here, so element 9 does not run the command itself and is held only by the
    // flag that element 8 wrote.
    Tick(9, false);
    EXPECT_EQ(El(9).y, y);  // no fall of its own any more
    ops[0] = static_cast<int16_t>(RecipeOp::UNFEATHER);
    StartFall(10, 0);
    StepClocks.GameTick = 29;
    Tick(10);
    EXPECT_EQ(ActorTables.ActorDefs[0].DedFlags[0], kDedUnfeather);
    ops[0] = static_cast<int16_t>(RecipeOp::CONST);
    StartFall(11, 0);
    StepClocks.GameTick = 35;
    Tick(11);
    EXPECT_EQ(ActorTables.ActorDefs[0].DedFlags[0], kDedConst);
}

// The second argument packs two offsets in its bytes: 0x0A14 is 10 across and 20 down, so 100,200
// becomes 110,220. The recipe name need only match the start of the element's name. Index 99,
// index -1 and a name that no element has must send no events.
TEST_F(FallTest, RunAtPlacesTheNamedElementBesideTheFallingOne) {
    std::strcpy(RecipeTables.RecipeRunNames[3].data(), "ROCKET");
    std::strcpy(El(20).name, "ROCKET50");
    // Fills the entry up to its final byte, the longest name it can hold with its terminator.
    std::memset(RecipeTables.RecipeRunNames[4].data(), 'A', kRecipeRunNameSize - 1);
    RecipeTables.RecipeRunNames[4][kRecipeRunNameSize - 1] = 0;
    struct Case {
        int a, b;
        bool found;
    } cases[] = {{3, 0x0A14, true}, {99, 0, false}, {-1, 0, false}, {4, 0, false}};
    for (const Case& c : cases) {
        ClearEvents();
        ops[0] = static_cast<int16_t>(RecipeOp::RUN_AT);
        arg1[0] = static_cast<int16_t>(c.a);
        arg2[0] = static_cast<int16_t>(c.b);
        El(12).x = 100.0f;
        El(12).y = 200.0f;
        El(12).horizontalSpeed = 7;
        El(12).actionState = kActionFly;
        StartFall(12, 0);
        // The position is set again after the start, so the expected 110 and 220 do not depend on
        // what the start event did to it.
        El(12).x = 100.0f;
        El(12).y = 200.0f;
        StepClocks.GameTick = 5;
        StepClocks.FrameAdvanced = 1;
        // Frozen motion: only the animation step runs.
        El(12).motionX = 0;
        El(12).motionY = 0;
        El(12).fallSpeedInTenths = 0;
        ActorTables.ActorDefs[0].DedFlags[0] = kDedStay;
        StepClocks.GameTick = 6;
        UpdateElement(12);
        const auto ev = EventsOf(20);
        ASSERT_EQ(ev.size(), c.found ? 2u : 0u) << c.a;
        if (c.found) {
            // The order matters: the rocket is moved first and sent flying second, with speed 7 *
            // 100 / 70 = 10.
            EXPECT_EQ(ev[0].type, NEW_POSITION);
            EXPECT_EQ(ev[0].code, 110);
            EXPECT_EQ(ev[0].param, 220);
            EXPECT_EQ(ev[1].code, kActionFly);
            EXPECT_EQ(ev[1].param, 7 * 100 / 70);
            EXPECT_EQ(ElementFall.RocketLaunched, 1);
            EXPECT_EQ(HiddenTargets.HiddenTargetHits[1], 1) << "the extra set's rocket";
        }
        ActorTables.ActorDefs[0].DedFlags[0] = kDedNormal;
    }
}

// At depth 50 the offsets 20 and 10 shrink to 10 and 5. From 100,100 the special lands at x 110,
// or 90 when mirrored, and y 105; its element keeps these in tenths, hence 1100 or 900 and 1050.
TEST_F(FallTest, ActiveDropsASpecialOnTheFacingSide) {
    Respawn.SpecialPoolStart = 30;
    for (int i = 30; i < 34; ++i) El(i).actionState = 28;
    ActorTables.ActorDefs[0].DedFlags[0] = kDedStay;
    ActorTables.ActorDefs[0].TakeScale = 0;
    ops[0] = static_cast<int16_t>(RecipeOp::ACTIVE);
    arg1[0] = 20;
    arg2[0] = 10;
    for (int mirrored : {0, 1}) {
        // Mode 0 frees the pool, so the second pass can use slot 30 again.
        for (int i = 30; i < 34; ++i) El(i).mode = 0;
        GiveSprite(13, mirrored);
        El(13).depth = 50;
        StartFall(13, 0);
        El(13).x = 100.0f;
        El(13).y = 100.0f;
        StepClocks.GameTick = 6;
        StepClocks.FrameAdvanced = 1;
        UpdateElement(13);
        EXPECT_EQ(El(30).mode, 1);
        EXPECT_EQ(El(30).x, 10.0f * (mirrored ? 90.0f : 110.0f));
        EXPECT_EQ(El(30).y, 1050.0f);
        El(13).actionState = kActionFly;
    }
    El(13).frameVariant = 1;  // the second variant drops nothing
    for (int i = 30; i < 34; ++i) El(i).mode = 0;
    // The tick is still 6 and the animation flag is still set from the loop, so the same step runs
    // and the variant alone keeps the drop away.
    StartFall(13, 0);
    UpdateElement(13);
    EXPECT_EQ(El(30).mode, 0);
}

// The angel asks for a place once it is high enough. The request lowers the wanted count from 5 to
// 4 even when the answer is no, so asking again on each tick would drain the list.
TEST_F(FallTest, AngelsRiseAndAskForTheirPlaceOnce) {
    Play.GameMode = 0;
    El(14).takeCounter = 0;
    SetTake(0, {{5, 0}});
    ApplyGameEvent(GameEvent{ACTION, 14, kActionAngel, 3});
    ASSERT_EQ(El(14).actionState, kActionAngel);
    Tick(14, false);
    EXPECT_FLOAT_EQ(El(14).x, 3.0f);
    EXPECT_FLOAT_EQ(El(14).y, 20.0f / 3.0f);  // first it sinks
    El(14).y = -1800.0f;
    StepClocks.GameTick = 1;
    Tick(14);  // 2: asks, answered false
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 4);
    // Sixty more ticks above the asking height must not touch the count again.
    for (int i = 0; i < 60; ++i) Tick(14);
    EXPECT_EQ(LevelObjectTables.TakeLists[0][0].wanted, 4);  // once per angel
    EXPECT_EQ(El(14).removed, 0);
    EXPECT_LT(El(14).y, -1800.0f);  // and keeps rising
    // With its place left it re-enters.
    SetTake(0, {{5, 1}});
    ApplyGameEvent(GameEvent{ACTION, 15, kActionAngel, 0});
    El(15).takeCounter = 0;
    El(15).y = -1800.0f;
    StepClocks.GameTick = 1;
    Tick(15);
    EXPECT_EQ(El(15).removed, 1);
}

// Only the recipe count is cut and the arrays stay filled. With one recipe the angel still moves;
// with none its y must stay exactly 5.
TEST_F(FallTest, AngelRecipeFallsBackToTheFirstAndNoneDoesNothing) {
    ActorTables.ActorDefs[0].DedRecipeCount = 1;
    ApplyGameEvent(GameEvent{ACTION, 16, kActionAngel, 0});
    Tick(16, false);
    EXPECT_NE(El(16).y, 0.0f);
    ActorTables.ActorDefs[0].DedRecipeCount = 0;
    El(17).y = 5.0f;
    ApplyGameEvent(GameEvent{ACTION, 17, kActionAngel, 0});
    Tick(17, false);
    EXPECT_EQ(El(17).y, 5.0f);
}

// Hostile level records and peer events through the real handlers.
TEST_F(FallTest, HostileValuesNeverCrashOrLoop) {
    // The op column holds raw command codes: 18 is JMP, 14 RUN_AT and 5 ACTIVE. Many values are
    // the ends of the int16_t range, where adding or negating in 16 bits would wrap.
    struct Case {
        const char* what;
        int recipe, flags, kind, p, g, op, a, b, count, depth, state, tempo;
        int16_t gravity, fall;
    } cases[] = {
        {"recipe byte 255", 255, 1, 0, 0, 0, 0, 0, 0, kFrames, 0, kActionFallDown, 100, 15, 6},
        {"no frames", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kActionFallDown, 100, 15, 6},
        {"huge gravity", 0, 1, 0, 0, 32767, 0, 0, 0, kFrames, 0, kActionFallDown, 100, 32767, 6},
        {"negative param", 0, 0x7FFF, 1, -32768, -5, 0, 0, 0, kFrames, 0, kActionFallDown, 0, 15,
         -32768},
        {"JMP forward", 0, 1, 0, 0, 0, 18, 32767, 0, kFrames, 0, kActionFallDown, 1, 15, 6},
        {"JMP back", 0, 1, 0, 0, 0, 18, -32768, 0, kFrames, 0, kActionFallDown, 1, 15, 6},
        {"RUN_AT bad index", 0, 1, 0, 0, 0, 14, 32767, -1, kFrames, 0, kActionFallDown, 1, 15, 6},
        {"ACTIVE without pool", 0, 1, 0, 0, 0, 5, 32767, 32767, kFrames, 200, kActionFallDown, 1,
         15, 6},
        {"depth beyond 99", 0, 0x1FFF, 2, 3, 1000, 0, 0, 0, kFrames, 500, kActionFallDown, -100, 15,
         6},
        {"negative depth", 0, 0x1000, 3, 0, 0, 0, 0, 0, kFrames, -300, kActionFallDown, 100, 15, 6},
        {"angel without recipes", 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, kActionAngel, 100, 15, 6},
        {"angel recipe 255", 255, 2, 0, 0, 0, 0, 0, 0, kFrames, 0, kActionAngel, 100, 15, 6},
    };
    for (const Case& c : cases) {
        SetUp();
        ActorDef& a = ActorTables.ActorDefs[0];
        a.DedFlags[0] = static_cast<int16_t>(c.flags);
        a.DedFallKind[0] = static_cast<int16_t>(c.kind);
        a.DedParam[0] = static_cast<int16_t>(c.p);
        a.DedGravityAdd[0] = static_cast<int16_t>(c.g);
        a.DedCount[0] = static_cast<int16_t>(c.count);
        a.DedTempo[0] = static_cast<int16_t>(c.tempo);
        a.SoundCount[SoundListDed] = 100;
        a.DedSoundOn[0] = 1;
        // First lies above last, so a length taken as last - first + 1 would be -3; picking a
        // sound must cope with that.
        LevelStart.FallSoundFirst = 7;
        LevelStart.FallSoundLast = 3;  // a range the level did not load whole
        if (c.state == kActionAngel && c.count == 0) a.DedRecipeCount = 0;
        LevelParams.gravity = c.gravity;
        LevelParams.fall = c.fall;
        for (int k = 0; k < kFrames; ++k) {
            ops[k] = static_cast<int16_t>(c.op);
            arg1[k] = static_cast<int16_t>(c.a);
            arg2[k] = static_cast<int16_t>(c.b);
        }
        El(18).depth = static_cast<int16_t>(c.depth);
        El(18).horizontalSpeed = -32768;
        El(18).takeCounter = 99;
        El(18).carriedElementSlot = 999;
        El(18).objectIndex = 30000;
        ApplyGameEvent(GameEvent{
            ACTION, 18, c.state == kActionAngel ? kActionAngel : kActionFallDown, c.recipe});
        // Forced by hand, so the ticks below run the chosen handler even if the start event was
        // turned down.
        El(18).actionState = static_cast<int16_t>(c.state);
        for (int i = 0; i < 3000; ++i) Tick(18);
        // No result is compared. The case passes by getting here, since a crash or an endless loop
        // inside an update would not.
        SUCCEED() << c.what;
        TearDown();
    }
    SetUp();
}

// Uses the respawn fixture directly, so no recipes are set up. Counters, groups and layout indices
// run from below zero upwards across the elements, and several counts are set far too high. The
// functions are called in turn on whatever state the earlier calls left.
TEST_F(RespawnTest, HostileRecordsInTheRespawnRules) {
    LevelParams.goCh = -3;
    LevelParams.clock = LevelParams.cart = 1;
    LevelParams.eggSpeed[0] = 0;
    LevelParams.eggMinTime[0] = 0.0f;
    LevelParams.bossEggSpeed = 0;
    ActorTables.ActorDefs[0].FlyLevel = -1;
    ActorTables.ActorDefs[0].CenterX = 1 << 20;
    PlayRules.RespawnDue = 1;
    for (int i = 0; i < kCount; ++i) {
        El(i).takeCounter = static_cast<int16_t>(i - 5);
        El(i).takeOnlyEntry = static_cast<int16_t>(i);
        // Every third element names slot 5000 and the others name none, so both branches are met
        // in one pass.
        El(i).carriedElementSlot = static_cast<int16_t>(i % 3 == 0 ? 5000 : -1);
        El(i).carryChoice = 30000;
        El(i).renewable = static_cast<uint8_t>(i % 2);
        El(i).actionState = kActionNothing;
        Obj(i).group = 50 - i;
        Obj(i).layoutMember = 1;
        Obj(i).layoutIndex = i - 20;
        Obj(i).period = -100;
        Obj(i).maxN = 10;
        Obj(i).flyY = kFlyYCurrent;
    }
    LevelObjectTables.TakeOnlyCount = 100;
    LevelObjectTables.TakeOnly[3].replacementCount = 5;
    LevelBlockWords.LayoutDefs[1].cellCount = 99;
    LevelObjectTables.ObjectGroup[2].memberCount = 500;
    LevelObjectTables.ObjectGroup[2].chosenMember = -7;
    // The pools sit at the very end of the elements, so a search that runs on too far leaves the
    // valid range at once.
    Respawn.EggPoolStart = kCount - 3;
    Respawn.SpecialPoolStart = kCount - 2;
    for (int i = kCount - 3; i < kCount; ++i) El(i).actionState = 22;
    StepClocks.GameTick = 100000;
    for (int i = 0; i < kCount; ++i) QueueRespawn(i);
    // Five rounds let later calls meet queues and slots already changed by earlier ones, with the
    // flag arguments alternating.
    for (int round = 0; round < 5; ++round) {
        ProcessRespawns();
        UpdateElementTimers();
        ResetElementTimers();
        for (int i = 0; i < kCount; ++i) {
            RespawnElement(i, round % 2);
            ActivateGroupChain(i);
            ConsumeTargetCount(i);
            PlaceInFreeSlot(i);
        }
        LaunchEgg(1 << 20, -(1 << 20), 32767, round % 2);
        LaunchEgg(0, 0, -5, false);
        LaunchSpecial(1 << 20, 0, 0, 7, 32767);
        StartNextOfThree(nullptr, "", "NOSUCH");
    }
    // The queue must drop entries when full instead of growing past its array.
    EXPECT_LE(ElementTables.RespawnQueueLength, kRespawnQueueSize);
}

class FallSoundTest : public FallTest {
protected:
    void SetUp() override {
        FallTest::SetUp();
        sys::AudioNullFailOpen(0);
        // The timers may already be running from an earlier test, so they are started only when
        // needed.
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(StopTimer(0), 0);
        for (int slot : {3, 4}) {
            // 4410 samples at 44100 a second last a tenth of a second, so a test can end the sound
            // by moving the device on.
            const std::vector<uint8_t> pcm = qftool::WavPcmBytes(std::vector<int16_t>(4410, 100));
            ASSERT_EQ(SampleCreateBuffer(slot, pcm.data(), static_cast<uint32_t>(pcm.size()),
                                         SoundVolumeControl | SoundPanControl | SoundMono, 44100),
                      0);
        }
        // Forgets the calls made while setting up, so each test counts from zero.
        sys::AudioNullClearCalls();
    }
    void TearDown() override {
        SoundShutdown();
        sys::AudioNullClearCalls();
        FallTest::TearDown();
    }
    // Counts the calls of one kind since the last clear.
    static int Calls(sys::AudioCallKind kind) {
        int n = 0;
        for (const sys::AudioCall& c : sys::AudioNullCalls()) n += c.kind == kind;
        return n;
    }
};

// Entry 0 alone has a sound. Tick 12 runs entry 1, which starts none but must still update the one
// playing.
TEST_F(FallSoundTest, TheEntrySoundFollowsTheBirdUntilItEnds) {
    sounds[0] = 4;
    StartFall(19, 0);
    El(19).y = -100.0f;
    StepClocks.GameTick = 5;
    Tick(19);  // entry 0 starts its sound
    EXPECT_EQ(Calls(sys::AudioCallKind::Play), 1);
    EXPECT_EQ(El(19).soundPlaying, 1);
    StepClocks.GameTick = 11;
    Tick(19);  // entry 1: volume and pan follow
    EXPECT_GE(Calls(sys::AudioCallKind::SetPan), 1);
    // Moves the device on by one second, well past the end of the sample; the next update notices
    // and clears soundPlaying.
    sys::AudioNullAdvance(44100);
    StepClocks.GameTick = 17;
    Tick(19);
    EXPECT_EQ(El(19).soundPlaying, 0);
}

// The cry comes at frame index 2. Equal first and last values leave only one sound to pick, and -1
// means no range. The STAY row is silent although the fall range is filled, because such a recipe
// uses the stay range, which is -1 here.
TEST_F(FallSoundTest, TheThirdFrameCriesFromItsRange) {
    struct Case {
        int flags, first;
        int plays;
    } cases[] = {{kDedNormal, 3, 1}, {kDedNormal, -1, 0}, {kDedStay, 3, 0}};
    for (const Case& c : cases) {
        sys::AudioNullClearCalls();
        ActorTables.ActorDefs[0].DedFlags[0] = static_cast<int16_t>(c.flags);
        ActorTables.ActorDefs[0].DedSoundOn[0] = 1;
        LevelStart.FallSoundFirst = LevelStart.FallSoundLast = c.first;
        LevelStart.StaySoundFirst = LevelStart.StaySoundLast = -1;
        StartFall(21, 0);
        El(21).y = -100.0f;
        El(21).fallDownFrame = 2;
        StepClocks.GameTick = 5;
        Tick(21);
        EXPECT_EQ(Calls(sys::AudioCallKind::Play), c.plays) << c.flags << " " << c.first;
        El(21).actionState = kActionFly;
    }
    // ANGEL cries at its tenth step.
    sys::AudioNullClearCalls();
    LevelStart.FallSoundFirst = LevelStart.FallSoundLast = 3;
    ApplyGameEvent(GameEvent{ACTION, 22, kActionAngel, 0});
    StepClocks.GameTick = 0;
    // Tick 20 must still be silent; the cry has to come in the two ticks after it, and only once.
    for (int i = 0; i < 20; ++i) Tick(22);
    EXPECT_EQ(Calls(sys::AudioCallKind::Play), 0);
    Tick(22);
    Tick(22);
    EXPECT_EQ(Calls(sys::AudioCallKind::Play), 1);
}

}  // namespace
