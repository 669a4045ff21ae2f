/*
 * Checks how elements play recipes: lists of frames whose entries can also move an object, pay
 * points, sound, jump or command other elements. A typical test builds an actor with recipes, sets
 * an element's recipe number and position, writes 0 to its points so that it plays, and advances
 * it with Tick or Step. The longer tests are tables whose rows each get a fresh fixture, so one
 * row's globals do not reach the next. The last part runs the bomb sound through the real sound
 * engine, because it depends on which copy is still sounding.
 */
#include "game/recipe_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/game_clock.h"
#include "game/level_scripts.h"
#include "game/logic_step.h"
#include "game/recipe_commands.h"
#include "game/shot_reactions.h"
#include "game/star_fields.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "game/world_transforms.h"
#include "platform/timers.h"
#include "qftool/wav_writer.h"
#include "recipe_fixture.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "sys/audio_manual.h"

namespace {

using qftool::RunName;
using Op = RecipeOp;

// Adds shortcuts for building recipes. PlainActor gives element 0 recipes without side effects,
// and Recipe then opens one of them to attach an entry's command, sound or points.
class RecipeObjectTest : public RecipeTest {
protected:
    // Actor 0: `recipes` recipes of frames 1, 2, 3 without flags.
    static void PlainActor(int recipes = 6) {
        auto a = Build(0);
        for (int r = 0; r < recipes; ++r) a.recipe({1, 2, 3});
    }
    static qftool::RecipeBuilder Recipe(int actor, int r) {
        return qftool::RecipeBuilder(actor, r);
    }
};

TEST_F(RecipeObjectTest, AnArmedObjectShowsItsEntryAndDriftsButDoesNotPlay) {
    Build(0).recipe({1, 2, 3}).drift(2, 1).entry(0).cmd(Op::SETSORT, 9);
    // Position 1 is the second entry, so frame slot 2 is the one that must be shown.
    El(0).recipeFrame = 1;
    const float x = El(0).x, y = El(0).y;
    Step(3);
    EXPECT_EQ(El(0).recipeFrame, 1) << "armed: no animation";
    EXPECT_EQ(El(0).sortKey, 0) << "armed: no commands";
    // Drift applies even while armed: three steps of (2, 1) move it by (6, 3).
    EXPECT_FLOAT_EQ(El(0).x, x + 6.0f);
    EXPECT_FLOAT_EQ(El(0).y, y + 3.0f);
    EXPECT_EQ(Sprites.SpriteTable[0]->frame, FrameStore.FrameTable[2]) << "the entry it stopped on";

    El(0).flagBits = kFlagPlaysByItself;  // FLAG 8 plays without a hit
    Step(1);
    EXPECT_EQ(El(0).recipeFrame, 2);
}

TEST_F(RecipeObjectTest, FrozenAndFadeStopAfterPlacement) {
    Build(0).recipe({1, 2, 3}).drift(2, 0);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which ? "fade" : "frozen");
        // Zero points would make it play, so what holds it still here is the freeze or the fade.
        El(0).pointsToAward = 0;
        El(0).recipeFrame = 1;
        El(0).x = 100.0f;
        StepClocks.WorldFrozen = which == 0;
        SceneEffects.LevelStartFadeTicks = which == 1 ? 5 : 0;
        // Clearing the frame first proves that the update itself placed the sprite; a frame left
        // from before would hide a missing placement.
        Sprites.SpriteTable[0]->frame = nullptr;
        Step(2);
        EXPECT_EQ(Sprites.SpriteTable[0]->frame, FrameStore.FrameTable[2]) << "placed";
        EXPECT_EQ(El(0).recipeFrame, 1);
        EXPECT_FLOAT_EQ(El(0).x, 100.0f);
    }
    StepClocks.WorldFrozen = 0;
    SceneEffects.LevelStartFadeTicks = 0;
}

TEST_F(RecipeObjectTest, AfterAShootJumpTheNewRecipePaysWhileTheCommandIsTheOldOnes) {
    Play.SinglePlayerFlag = 1;
    auto r0 = Build(0).recipe({1, 2});
    // Two shots lead to recipe 1. The command on this entry must still run after the jump,
    // although the entry's points and sound come from the new recipe.
    r0.shootJmp(2, 1).entry(0).cmd(Op::SETDY, 7);
    Recipe(0, 0).recipe({4, 5}).entry(0).points(100).sound(9, 80, 100);
    El(0).pointsToAward = 0;
    El(0).ownerPlayer = static_cast<int16_t>(SessionRoles.LocalPlayerSlot);  // as the hit left it
    El(0).shotsReceived = 2;
    Tick(0);
    EXPECT_EQ(El(0).sequenceNumber, 1);
    EXPECT_EQ(Scoring.Score, 100) << "recipe 1's entry 0 paid in the same update";
    EXPECT_EQ(SoundPlays(9), 1);
    EXPECT_EQ(El(0).motionY, 7) << "the command came from recipe 0";
    // The same update also advances: it enters recipe 1 at entry 0, pays its 100 points and leaves
    // the position at 1.
    EXPECT_EQ(El(0).recipeFrame, 1);
}

TEST_F(RecipeObjectTest, StepsAndEndsOfRecipes) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        int steps;
        int seq, pos, points;
    };
    // Each row gives the number of ticks and then the recipe, position and points expected after
    // them. Zero points mean still playing; the two named constants mean waiting for a hit and
    // finished.
    const Case cases[] = {
        {"SEQ is relative and skips entry 0",
         [] {
             PlainActor();
             // Starting in recipe 3, SEQ 2 leads to 3 + 2 = 5, and the position after the tick is
             // 1.
             Recipe(0, 3).entry(0).cmd(Op::SEQ, 2);
             El(0).sequenceNumber = 3;
         },
         1, 5, 1, 0},
        {"a jump out of a one-entry recipe ends on the new seq",
         [] {
             auto a = Build(0);
             // The jump makes the recipe number 2. The single entry also ends its recipe, which
             // moves on once more, so the row expects 3.
             a.recipe({1}).entry(0).cmd(Op::SEQ, 2);
             a.recipe({1});
             a.recipe({1, 2, 3});
             a.recipe({1});
         },
         1, 3, 0, kArmedPoints},
        {"a jump outside the recipes is not taken",
         [] {
             PlainActor(3);
             // Recipe 7 does not exist among three, so the position simply advances from 0 to 1.
             Recipe(0, 0).entry(0).cmd(Op::SEQ, 7);
         },
         1, 0, 1, 0},
        {"JMP moves by a + 1 and hands over",
         [] {
             PlainActor();
             Recipe(0, 0).entry(0).cmd(Op::JMP, 1);
         },
         1, 1, 0, kArmedPoints},
        {"JMP in a CYCLE recipe restarts",
         [] {
             // Two entries on from 0 would be 2, yet the row expects 0: in a CYCLE recipe the jump
             // counts as reaching the end.
             Build(0).recipe({1, 2, 3, 4}, kInsCycle).entry(0).cmd(Op::JMP, 1);
         },
         1, 0, 0, 0},
        {"JMP in a falling recipe holds the last entry",
         [] {
             // A falling recipe is ended by leaving the screen, so the jump stops at its last
             // entry, 3, and the fall goes on.
             Build(0).recipe({1, 2, 3, 4}, kInsFallDown).entry(0).cmd(Op::JMP, 1);
         },
         1, 0, 3, 0},
        {"the end of a recipe re-arms the next", [] { PlainActor(2); }, 3, 1, 0, kArmedPoints},
        {"the last recipe holds",
         [] {
             PlainActor(2);
             El(0).sequenceNumber = 1;
         },
         3, 1, 2, kFinishedPoints},
        {"LOOPRECIPES starts again",
         [] {
             PlainActor(2);
             El(0).sequenceNumber = 1;
             // Without the hold, the end of the last recipe leads back to recipe 0, armed again.
             El(0).holdAtEnd = 0;
         },
         3, 0, 0, kArmedPoints},
        {"a CYCLE recipe keeps playing",
         [] {
             // Five ticks over two entries give positions 1, 0, 1, 0, 1.
             Build(0).recipe({1, 2}, kInsCycle);
         },
         5, 0, 1, 0},
        {"an ANGEL out of sight has finished",
         [] {
             Build(0).recipe({1, 2}, kInsAngel).recipe({1});
             // Far above the screen, the ANGEL finishes at its recipe's end and stays on the same
             // recipe.
             El(0).y = -5000.0f;
             El(0).sequenceNumber = 0;
         },
         2, 0, 0, kFinishedPoints},
        {"an ANGEL still in sight goes on",
         [] {
             Build(0).recipe({1, 2}, kInsAngel);
         },
         2, 0, 0, 0},
        {"a fall below sight goes on to the next recipe",
         [] {
             Build(0).recipe({1, 2}, kInsFallDown).recipe({1});
             // Far below the screen the fall is over, so the next recipe is chosen, but the
             // element counts as finished instead of armed.
             El(0).y = 5000.0f;
         },
         2, 1, 0, kFinishedPoints},
        {"a fall from the last recipe wraps to 0",
         [] {
             Build(0).recipe({1}).recipe({1, 2}, kInsFallDownRnd);
             El(0).sequenceNumber = 1;
             El(0).y = 5000.0f;
         },
         2, 0, 0, kFinishedPoints},
        {"a seq that the actor lacks: nothing",
         [] {
             PlainActor(2);
             // The actor has recipes 0 and 1, so number 9 must leave number, position and points
             // as they are.
             El(0).sequenceNumber = 9;
             El(0).recipeFrame = 1;
         },
         3, 9, 1, 0},
        {"an entry past the recipe gives nothing and ends it",
         [] {
             PlainActor(2);
             // Position 7 lies past the three entries. The tick treats this as the end and hands
             // over to recipe 1.
             El(0).recipeFrame = 7;
         },
         1, 1, 0, kArmedPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture has already run SetUp once, and each row runs it again to start from clean
        // globals.
        SetUp();
        // Playing from entry 0 is the default; a row's own setup runs afterwards and may change
        // anything.
        El(0).pointsToAward = 0;
        c.setup();
        for (int k = 0; k < c.steps; ++k) Tick(0);
        EXPECT_EQ(El(0).sequenceNumber, c.seq);
        EXPECT_EQ(El(0).recipeFrame, c.pos);
        EXPECT_EQ(El(0).pointsToAward, c.points);
        TearDown();
    }
    // The last row tore the scene down, so it is built once more for the fixture's own TearDown.
    SetUp();
}

TEST_F(RecipeObjectTest, TheHeldLastRecipeHidesAndTriggersItsEndLink) {
    PlainActor(1);
    El(0).pointsToAward = 0;
    El(0).hideAfterUse = 1;
    El(0).joinedEndAnima = 5;
    // Element 5 must not play after it is triggered; otherwise its points could change before the
    // check reads the 0.
    El(5).actionState = kActionNothing;
    Step(3);
    // After its three entries the held element is moved to the used-up position, which is how it
    // is hidden.
    EXPECT_FLOAT_EQ(El(0).x, kUsedUpX);
    EXPECT_EQ(El(5).pointsToAward, 0);
}

TEST_F(RecipeObjectTest, FallEndsPlaceTheGiftAndPlayThePackageSound) {
    GameplayAssets.PackageSound = 44;
    Build(0).recipe({1}, kInsFallDown).recipe({1});
    Actor(0).Santa = 1;
    El(0).pointsToAward = 0;
    // Below the screen from the start, so the single tick already ends the fall.
    El(0).y = 5000.0f;
    Tick(0);
    EXPECT_EQ(El(0).pointsToAward, kFinishedPoints);
    EXPECT_EQ(SoundPlays(44), 0) << "the sound goes to the engine, not the shot calls";
    GameplayAssets.PackageSound = -1;
}

TEST_F(RecipeObjectTest, TempoAbove1000PlaysFasterAndFallDownUpBecomesRnd) {
    // A tempo above 1000 counts as the part over 1000, here 20. Against a base delay of 10 that
    // means an advance every second tick.
    Build(0).recipe({1, 2, 3, 4, 5}, kInsCycle, 1020);
    El(0).baseAnimationDelay = 10;  // tempo 20: every 2 ticks
    El(0).pointsToAward = 0;
    // The ticks run from 1001 to 1008; four of them are even, which gives position 4.
    StepClocks.GameTick = 1000;
    for (int k = 0; k < 8; ++k) Tick(0);
    EXPECT_EQ(El(0).recipeFrame, 4);

    Build(1).recipe({1, 2}, kInsFallDownUp);
    // The object rises by 6 a tick, and its random drift of 2 moves it sideways.
    Actor(1).FallDownUp = -6;
    El(1).pointsToAward = 0;
    El(1).randomDrift = 2;
    const float x = El(1).x, y = El(1).y;
    Tick(1);
    // The kind changes on the actor, not on the element, so any element that shares this actor now
    // plays it as the other kind too.
    EXPECT_EQ(Actor(1).InsKind[0], kInsFallDownRnd) << "rewritten for the rest of the level";
    EXPECT_FLOAT_EQ(El(1).y, y - 6.0f);
    EXPECT_FLOAT_EQ(El(1).x, x + 2.0f);
}

TEST_F(RecipeObjectTest, MoveToArrivesAndTheThrowFallsToTheFloor) {
    auto a = Build(0);
    a.recipe({1, 2}, kInsCycle).moveTo(130, 200, 30, 1);  // 2 pixels a tick
    a.recipe({3});
    El(0).x = 100.0f;
    El(0).y = 200.0f;
    // Fourteen ticks of 2 pixels cover 28 of the 30, from 100 to 128.
    for (int k = 0; k < 14; ++k) Tick(0);
    EXPECT_FLOAT_EQ(El(0).x, 128.0f);
    EXPECT_EQ(El(0).sequenceNumber, 0);
    Tick(0);  // 2 away: within one step
    EXPECT_FLOAT_EQ(El(0).x, 130.0f);
    // Reaching the target and leaving the recipe are separate ticks: the one before put it exactly
    // on 130, and this one sees a distance of 0.
    Tick(0);
    EXPECT_EQ(El(0).sequenceNumber, 1) << "arrived";
    // The velocity stays behind in a shared global after arrival, where a later throw can pick it
    // up.
    EXPECT_FLOAT_EQ(RecipeObjects.MoveVelocity.x, 2.0f);

    auto b = Build(1);
    // Speed -1 means a throw: the target is not used, and the object goes on with the shared
    // velocity.
    b.recipe({1}, kInsCycle).moveTo(0, 0, -1, 1);
    b.recipe({2});
    RecipeObjects.MoveVelocity = {5.0f, 0.0f};
    El(1).y = 440.0f;
    const float x = El(1).x;
    Tick(1);
    // For a velocity of 5 the object moves 3.5 sideways. It first rises by 4, while the vertical
    // velocity grows by 0.4, so later ticks bring it down.
    EXPECT_FLOAT_EQ(El(1).x, x + 3.5f);
    EXPECT_FLOAT_EQ(El(1).y, 436.0f);
    EXPECT_FLOAT_EQ(RecipeObjects.MoveVelocity.y, 0.4f);
    // The limit of 40 ticks makes a throw that never lands fail the next check instead of hanging.
    for (int k = 0; k < 40 && El(1).sequenceNumber == 0; ++k) Tick(1);
    EXPECT_EQ(El(1).sequenceNumber, 1);
    EXPECT_GT(El(1).y, 450.0f);
}

TEST_F(RecipeObjectTest, MoveToAtItsTargetAndBackwardSpeedsStayFinite) {
    auto a = Build(0);
    a.recipe({1}, kInsCycle).moveTo(100, 200, 30, 1);
    a.recipe({1});
    auto b = Build(1);
    b.recipe({1}, kInsCycle).moveTo(100, 200, -20, 1);
    // Element 0 already stands on its target (100, 200). A direction divided by the distance 0
    // would not be finite, so this must count as arrival.
    El(0).x = 100.0f;
    El(1).x = 500.0f;
    Step(3);
    EXPECT_EQ(El(0).sequenceNumber, 1) << "d = 0 counts as arrived";
    EXPECT_FLOAT_EQ(El(1).x, 500.0f) << "a speed below -1 is no MOVETO";
    EXPECT_TRUE(std::isfinite(El(0).x) && std::isfinite(El(0).y));
}

TEST_F(RecipeObjectTest, TheSinkFadesOutAndRisesUntilItsCap) {
    // CYCLE keeps the recipe from ending, so the sink counter can go on rising.
    Build(0).recipe({1, 2}, kInsAngel | kInsCycle);
    El(0).pointsToAward = 0;
    El(0).depth = 20;
    El(0).sinkCounter = 117;
    const float y = El(0).y;
    Tick(0);
    EXPECT_TRUE(Sprites.SpriteTable[0]->translucent);
    EXPECT_EQ(Sprites.SpriteTable[0]->translucencyLevel, 22);
    EXPECT_EQ(El(0).sinkCounter, 118);
    // The rise is cut to whole units: 118 * 60 / 100 / 3 is 23.6, so y drops by 23.
    EXPECT_FLOAT_EQ(El(0).y, y - std::trunc(118.0f * 60.0f / 100.0f / 3.0f));
    Step(5);
    // Five more steps would pass the limit, so the counter must stop exactly on it.
    EXPECT_EQ(El(0).sinkCounter, kSinkCounterLimit);

    Obj(1).transparency = 1;  // NOTRANSPARENT
    Build(1).recipe({1}, kInsAngel | kInsCycle);
    El(1).pointsToAward = 0;
    Tick(1);
    EXPECT_FALSE(Sprites.SpriteTable[1]->translucent);
}

TEST_F(RecipeObjectTest, TriggersReachHigherIndicesThisStepAndLowerOnesTheNext) {
    const int name = RunName("E5");
    const int low = RunName("E1");
    // Elements update in rising index order. E5 comes after element 0 and plays at once, while E1
    // has already had its turn when element 3 triggers it.
    Build(0).recipe({1, 2}).entry(0).cmd(Op::RUN, name);
    Build(3).recipe({1, 2}).entry(0).cmd(Op::RUN, low);
    for (int e : {1, 5}) Build(e).recipe({1, 2, 3});
    El(0).pointsToAward = El(3).pointsToAward = 0;
    Step(1);
    EXPECT_EQ(El(5).recipeFrame, 1) << "E5 played in the same step";
    EXPECT_EQ(El(1).recipeFrame, 0) << "E1 waits for the next step";
    // E1 is already started, as its 0 points show; it has just not been updated since.
    EXPECT_EQ(El(1).pointsToAward, 0);
    Step(1);
    EXPECT_EQ(El(1).recipeFrame, 1);
}

TEST_F(RecipeObjectTest, PropsCaughtInAnExplosionPayItsMultiplier) {
    Build(1).recipe({1});
    Actor(1).InsShootLimit[0] = 32000;
    El(1).bombGo = 1;
    // No update has placed this sprite yet, so its position, size and visibility are written by
    // hand; the area test needs them.
    Sprite& s = *Sprites.SpriteTable[1];
    s.screenX = 300;
    s.screenY = 200;
    s.width = s.height = 8;
    s.visible = 1;
    s.frame = FrameStore.FrameTable[1];
    // The box from (250, 150) to (350, 250) surrounds the sprite at (300, 200), so it is queued
    // with multiplier 3.
    ApplyAreaHit(250, 150, 350, 250, 3, SessionRoles.LocalPlayerSlot);
    ASSERT_EQ(Weapons.AreaHitCount, 1);
    // The fire step takes the queued hit as an area shot.
    Weapons.AreaHitCount -= 1;
    Weapons.AreaShot = 1;
    ReactToShot(Weapons.AreaHitList[0]);
    Weapons.AreaShot = 0;
    // Three times the element's 20 points.
    EXPECT_EQ(Scoring.Score, 60);
}

// One row per command code: entry 0 of recipe 0 (or of the recipe the row starts in) runs it
// once; element 5 is the named other element.
TEST_F(RecipeObjectTest, EachCommandHasItsEffect) {
    struct Row {
        const char* what;
        std::function<void()> setup;
        std::function<void()> check;
    };
    // Puts a command on the entry where element 0 starts, so that a single tick runs it.
    auto cmd = [](Op op, int a = 0, int b = 0, int c = 0) {
        Recipe(0, 0).entry(0).cmd(op, a, b, c);
    };
    // Reads the element's current position to choose the entry, so a row must set recipeFrame
    // before calling this.
    auto at = [](int r, Op op, int a = 0, int b = 0, int c = 0) {
        Recipe(0, r).entry(El(0).recipeFrame).cmd(op, a, b, c);
        El(0).sequenceNumber = static_cast<int16_t>(r);
    };
    const Row rows[] = {
        {"SEQ_RND in a network game jumps by a",
         [&] {
             Play.SinglePlayerFlag = 0;
             // In a network game the range 4 is not drawn from, so the result is exactly 0 + 2.
             cmd(Op::SEQ_RND, 2, 4);
         },
         [] { EXPECT_EQ(El(0).sequenceNumber, 2); }},
        {"SEQ_CHOOSE_RND walks its table in a network game",
         [&] {
             Play.SinglePlayerFlag = 0;
             const int t = qftool::ChoiceList({1, 2, 3});
             RecipeTables.ChooseTable[t].state = 32766;
             cmd(Op::SEQ_CHOOSE_RND, t);
         },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 1) << "32766 % 3 = 0: value 1";
             // The index used was 0, and the state moves on from there to 1, not to 32767.
             EXPECT_EQ(RecipeTables.ChooseTable[0].state, 1)
                 << "kept reduced, so that it never wraps";
         }},
        {"SEQ_CHOOSE_RND keeps the tenth rejected choice",
         [&] {
             const int t = qftool::ChoiceList({1, 2, 3, 4});
             // All four choices lead to egg-throwing recipes and the sprite is outside the throw
             // area, so every draw is turned down.
             for (int r = 1; r < 6; ++r) Actor(0).InsKind[r] = kInsThrowsEggs;
             Sprites.SpriteTable[0]->screenX = -500;  // outside the throw area
             cmd(Op::SEQ_CHOOSE_RND, t);
             // Seeding comes last in the setup, so the command gets the first draws of this seed.
             GameSrand(7);
         },
         [] {
             GameSrand(7);
             int k = 0;
             // The same seed replays the ten draws. Index k of the list {1, 2, 3, 4} holds k + 1,
             // hence the expected recipe.
             for (int i = 0; i < 10; ++i) k = GameRand() % 4;
             EXPECT_EQ(El(0).sequenceNumber, k + 1);
             EXPECT_EQ(El(0).motionY, 0);
         }},
        {"SEQ_CHOOSE_RND_DED takes the last value without energy",
         [&] {
             const int t = qftool::ChoiceList({1, 2, 4});
             cmd(Op::SEQ_CHOOSE_RND_DED, t);
         },
         [] { EXPECT_EQ(El(0).sequenceNumber, 4); }},
        {"SEQ_CHOOSE_RND_TIMER1 of a table of one takes its value",
         [&] {
             const int t = qftool::ChoiceList({3});
             // The timer still runs, which would exclude the last value, but a table of one has no
             // other to offer.
             GameClock.RecipeTimer1 = 5;
             cmd(Op::SEQ_CHOOSE_RND_TIMER1, t);
         },
         [] { EXPECT_EQ(El(0).sequenceNumber, 3); }},
        {"SEQ_CHOOSE_RND_TIMER1 after the timer ran out",
         [&] {
             const int t = qftool::ChoiceList({1, 5});
             // The timer is at 0 after the reset, so the last value is taken.
             cmd(Op::SEQ_CHOOSE_RND_TIMER1, t);
         },
         [] { EXPECT_EQ(El(0).sequenceNumber, 5); }},
        {"IF_SHOOT_SEQ below its count",
         [&] {
             El(0).shotsReceived = 2;
             // Two shots are below the 3 asked for, so there is no jump and the entry ends
             // normally.
             cmd(Op::IF_SHOOT_SEQ, 3, 2);
         },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 0);
             EXPECT_EQ(El(0).recipeFrame, 1);
         }},
        {"IF_SHOOT_SEQ at its count",
         [&] {
             El(0).shotsReceived = 3;
             // A jump also clears vertical motion; 9 is written first so that the change shows.
             El(0).motionY = 9;
             cmd(Op::IF_SHOOT_SEQ, 3, 2);
         },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 2);
             EXPECT_EQ(El(0).motionY, 0);
         }},
        {"ZERO_SHOOTS",
         [&] {
             El(0).shotsReceived = 5;
             cmd(Op::ZERO_SHOOTS);
         },
         [] { EXPECT_EQ(El(0).shotsReceived, 0); }},
        {"RESET", [&] { at(2, Op::RESET); },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 0);
             EXPECT_EQ(El(0).pointsToAward, kArmedPoints);
         }},
        {"RESETSEQ", [&] { cmd(Op::RESETSEQ, 1); },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 1);
             EXPECT_EQ(El(0).pointsToAward, kArmedPoints);
             EXPECT_GE(El(0).randomDrift, -50);
             EXPECT_LE(El(0).randomDrift, 50);
         }},
        {"IF_SHOOT_SEQ_SYNC keeps pos",
         [&] {
             // The position is set before `at` reads it. The jump then keeps it, so the tick goes
             // on from 1 to 2 instead of restarting.
             El(0).recipeFrame = 1;
             El(0).shotsReceived = 1;
             at(0, Op::IF_SHOOT_SEQ_SYNC, 1, 2);
         },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 2);
             EXPECT_EQ(El(0).recipeFrame, 2);
         }},
        {"RUN triggers the named element", [&] { cmd(Op::RUN, RunName("E5")); },
         [] {
             // Tick updates element 0 alone, so element 5 still shows the bare trigger: 0 points
             // and an upward push of -5.
             EXPECT_EQ(El(5).pointsToAward, 0);
             EXPECT_EQ(El(5).motionY, -5);
         }},
        {"RUN_REC puts the named element on its recipe s",
         [&] {
             El(5).recipeFrame = 2;
             cmd(Op::RUN_REC, RunName("E5"), 3);
         },
         [] {
             EXPECT_EQ(El(5).sequenceNumber, 3);
             EXPECT_EQ(El(5).recipeFrame, 0);
             // The points stay at 20: the element is moved to the recipe but still waits for a
             // hit.
             EXPECT_EQ(El(5).pointsToAward, 20);
         }},
        {"RUN_REC_IFL leaves a busy element",
         [&] {
             // A recipe number other than 0 makes it busy, and this variant then leaves it alone.
             El(5).sequenceNumber = 1;
             cmd(Op::RUN_REC_IFL, RunName("E5"), 3);
         },
         [] { EXPECT_EQ(El(5).sequenceNumber, 1); }},
        {"RUN and RUN_REC of a missing name still end the entry",
         [&] { cmd(Op::RUN_REC, RunName("NOBODY"), 3); },
         [] {
             EXPECT_EQ(El(0).recipeFrame, 1);
             EXPECT_EQ(El(5).sequenceNumber, 0);
         }},
        {"MULTI_RUN_REC by FLAG 8",
         [&] {
             El(6).flagBits = kFlagPlaysByItself;
             // FLAG 8 decides for each element: E5 lacks it and is triggered on its own recipe,
             // while E6 has it and is put on recipe 4 without being triggered. The name that
             // matches nothing is passed over.
             cmd(Op::MULTI_RUN_REC, qftool::MultiRun({"E5", "E6", "NOBODY"}, {2, 4, 1}));
         },
         [] {
             EXPECT_EQ(El(5).pointsToAward, 0);
             EXPECT_EQ(El(5).sequenceNumber, 0);
             EXPECT_EQ(El(6).sequenceNumber, 4);
             EXPECT_EQ(El(6).pointsToAward, 20);
         }},
        {"IF_SHOOT_SEQ_SYNC_RUN",
         [&] {
             El(0).shotsReceived = 1;
             El(0).ownerPlayer = 2;
             std::snprintf(El(6).name, 32, "BOJA2_D");
             cmd(Op::IF_SHOOT_SEQ_SYNC_RUN, 1, 1, RunName("E5"));
         },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 1);
             EXPECT_EQ(El(5).pointsToAward, 0);
             // The triggered element inherits the player who made the hit, so what it pays later
             // can go to that player.
             EXPECT_EQ(El(5).ownerPlayer, 2);
             // An element with this name is also moved far below the screen.
             EXPECT_FLOAT_EQ(El(6).y, 10000.0f);
         }},
        {"EARTHQUAKE", [&] { cmd(Op::EARTHQUAKE); },
         [] {
             EXPECT_EQ(CameraMotion.QuakeActive, 1);
             EXPECT_EQ(CameraMotion.QuakeTicks, 60);
         }},
        {"THREGG mirrors its offset",
         [&] {
             Play.SinglePlayerFlag = 0;
             El(7).actionState = 22;  // the egg pool
             El(7).active = 0;
             // An idle egg with 0 points makes the launch visible, because a thrown egg gets 20.
             El(7).pointsToAward = 0;
             Respawn.EggPoolStart = 7;
             El(0).flipped = 1;  // the placement mirrors the sprite
             El(0).scale = 2.0f;
             cmd(Op::THREGG, 10, 5);
         },
         [] {
             const ScreenPoint w = SpriteToWorld(0, El(0).depth);
             EXPECT_EQ(El(7).pointsToAward, 20) << "an egg left";
             // The scale of 2 turns the offset (10, 5) into (20, 10), and flipping changes the
             // sign of the x part alone. The factor 10 converts pixels to the stored tenths.
             EXPECT_FLOAT_EQ(El(7).x, 10.0f * static_cast<float>(w.x - 20));
             EXPECT_FLOAT_EQ(El(7).y, 10.0f * static_cast<float>(w.y + 10));
         }},
        {"DEDAREA for the local player's hit",
         [&] {
             El(0).hitValue = static_cast<int16_t>(SessionRoles.LocalPlayerSlot);
             // The count is a marker: the explosion clears it, and if no explosion runs the 5
             // stays.
             Weapons.AreaHitCount = 5;
             cmd(Op::DEDAREA);
         },
         [] { EXPECT_EQ(Weapons.AreaHitCount, 0) << "the explosion ran"; }},
        {"DEDAREA for another player's hit",
         [&] {
             // Slot 3 is not the local player, so the explosion is not run here.
             El(0).hitValue = 3;
             Weapons.AreaHitCount = 5;
             cmd(Op::DEDAREA);
         },
         [] {
             EXPECT_EQ(Weapons.AreaHitCount, 5);
             Weapons.AreaHitCount = 0;
         }},
        {"HIDE of a chimney object",
         [&] {
             El(0).chNr = 1;
             El(0).flagBits = 8;
             cmd(Op::HIDE);
         },
         [] {
             EXPECT_FLOAT_EQ(El(0).x, kHiddenX);
             EXPECT_EQ(El(0).flagBits, 0);
         }},
        {"IS_DEAD",
         [&] {
             PlayRules.ExtraTargetsDown = 0;
             El(0).mustBeKilled = 1;
             LevelParams.killerStartDelay = 2;
             cmd(Op::IS_DEAD);
         },
         [] {
             EXPECT_EQ(PlayRules.ExtraTargetsDown, 1);
             EXPECT_EQ(El(0).mustBeKilled, 0);
             EXPECT_EQ(Scoring.AutoHitDeadline, StepClocks.GameTick + 600);
             // A start delay of 2 gives 240 ticks here, or 120 for each unit; DEC_ENERGY below
             // uses 60.
             EXPECT_EQ(Respawn.KillerDeadline, StepClocks.GameTick + 240);
         }},
        {"IS_DEAD after the automatic hit",
         [&] {
             El(0).countedTarget = 1;
             cmd(Op::IS_DEAD);
         },
         [] {
             // A target that was counted by the automatic hit gets 240 ticks until the next one
             // instead of 600.
             EXPECT_EQ(Scoring.AutoHitDeadline, StepClocks.GameTick + 240);
             EXPECT_EQ(El(0).countedTarget, 0);
         }},
        {"SHIFT by the scale",
         [&] {
             El(0).scale = 2.0f;
             El(0).x = 100.0f;
             cmd(Op::SHIFT, 10, -3);
         },
         [] {
             // The scale applies to both parts: 100 + 10 * 2 = 120 and 200 - 3 * 2 = 194.
             EXPECT_FLOAT_EQ(El(0).x, 120.0f);
             EXPECT_FLOAT_EQ(El(0).y, 194.0f);
         }},
        {"SETDESTROYABLE",
         [&] {
             El(5).destroyable = 0;
             cmd(Op::SETDESTROYABLE, RunName("E5"));
         },
         [] { EXPECT_EQ(El(5).destroyable, 1); }},
        {"SCRR", [&] { cmd(Op::SCRR); }, [] { EXPECT_EQ(CameraMotion.CameraScrollRequest, 2); }},
        {"END_OF_INTRO ends the update",
         [&] {
             App.AppState = kStateFading;
             cmd(Op::END_OF_INTRO);
         },
         [] {
             // The position stays at 0 because this command stops the update before the entry
             // ends.
             EXPECT_EQ(El(0).recipeFrame, 0);
             App.AppState = 0;
         }},
        {"ARCADE_OVER in arcade",
         [&] {
             PlayRules.BossDefeated = 0;
             cmd(Op::ARCADE_OVER);
         },
         [] {
             EXPECT_EQ(PlayRules.BossDefeated, 1);
             EXPECT_FLOAT_EQ(El(0).x, 16000.0f);
             PlayRules.BossDefeated = 0;
         }},
        {"ARCADE_OVER in classic",
         [&] {
             // In classic the command does not take the object off the screen.
             Play.GameMode = 1;
             cmd(Op::ARCADE_OVER);
         },
         [] { EXPECT_FLOAT_EQ(El(0).x, 100.0f); }},
        {"DEC_ENERGY stops at 0",
         [&] {
             LevelParams.killerStartDelay = 2;
             cmd(Op::DEC_ENERGY);
         },
         [] {
             EXPECT_EQ(El(0).energy, 0);
             EXPECT_EQ(Respawn.KillerDeadline, StepClocks.GameTick + 120);
         }},
        {"FLIP", [&] { cmd(Op::FLIP); },
         [] {
             EXPECT_EQ(El(0).flipped, 1);
             // The sprite is mirrored in the same update, not at the next placement.
             EXPECT_EQ(Sprites.SpriteTable[0]->mirrored, 1);
         }},
        {"FLIP|SEQ", [&] { cmd(Op::FLIP_SEQ, 2); },
         [] {
             EXPECT_EQ(El(0).flipped, 1);
             EXPECT_EQ(El(0).sequenceNumber, 2);
         }},
        {"FLIP|SHIFT", [&] { cmd(Op::FLIP_SHIFT, 4, 0); },
         [] {
             EXPECT_EQ(El(0).flipped, 1);
             EXPECT_FLOAT_EQ(El(0).x, 104.0f);
         }},
        {"IF_FLIP|SEQ when flipped",
         [&] {
             El(0).flipped = 1;
             cmd(Op::IF_FLIP_SEQ, 1, 3);
         },
         [] {
             EXPECT_EQ(El(0).sequenceNumber, 3);
             EXPECT_EQ(El(0).flipped, 0);
         }},
        {"DIST", [&] { cmd(Op::DIST, -7); }, [] { EXPECT_EQ(El(0).depth, 43); }},
        {"SETDIST on a layer",
         [&] {
             LayerTables.LayerCount = 2;
             LayerTables.LevelLayers[1].depth = 30;
             cmd(Op::SETDIST, 1, 4);
         },
         [] { EXPECT_EQ(El(0).depth, 34); }},
        {"SETDIST outside the layers",
         [&] {
             LayerTables.LayerCount = 2;
             // Layer 9 is not among the two, so the depth stays as it was.
             cmd(Op::SETDIST, 9, 4);
         },
         [] { EXPECT_EQ(El(0).depth, 50); }},
        {"SETBASEDIST",
         [&] {
             LayerTables.LayerCount = 1;
             LayerTables.LevelLayers[0].depth = 60;
             El(0).sortKey = 5;
             cmd(Op::SETBASEDIST, -2);
         },
         [] {
             // The depth comes from layer 0, 60 - 2 = 58, and the element's own sort key is
             // cleared.
             EXPECT_EQ(El(0).depth, 58);
             EXPECT_EQ(El(0).sortKey, 0);
         }},
        {"SETSORT and SETDY",
         [&] {
             cmd(Op::SETSORT, -901);
             Recipe(0, 0).entry(1).cmd(Op::SETDY, 6);
             El(0).baseAnimationDelay = 1;
         },
         [] { EXPECT_EQ(El(0).sortKey, -901); }},
        {"BONUS_OVER",
         [&] {
             PlayRules.BonusLevelOver = 0;
             cmd(Op::BONUS_OVER);
         },
         [] {
             EXPECT_EQ(PlayRules.BonusLevelOver, 1);
             PlayRules.BonusLevelOver = 0;
         }},
        {"PLAY_INTRO arms the prompt",
         [&] {
             LevelScripts.IntroStartPrompt = 0;
             cmd(Op::PLAY_INTRO);
         },
         [] {
             EXPECT_EQ(Panels.LevelEndLock, 1);
             EXPECT_EQ(LevelScripts.IntroStartPrompt, 1);
             Panels.LevelEndLock = 0;
             LevelScripts.IntroStartPrompt = 0;
         }},
        {"BOSS_DEAD",
         [&] {
             PlayRules.HudCountMinusOne = 0;
             cmd(Op::BOSS_DEAD);
         },
         [] {
             EXPECT_EQ(PlayRules.HudCountMinusOne, 1);
             PlayRules.HudCountMinusOne = 0;
         }},
        {"SETPOS", [&] { cmd(Op::SETPOS, 30, 40); },
         [] {
             EXPECT_FLOAT_EQ(El(0).x, 30.0f);
             EXPECT_FLOAT_EQ(El(0).y, 40.0f);
         }},
        {"POINTSXY in a single-player game",
         [&] {
             Play.SinglePlayerFlag = 1;
             cmd(Op::POINTSXY, 100, 0, 0);
         },
         [] { EXPECT_EQ(Scoring.Score, 100); }},
        {"POINTSXYABS in a network game",
         [&] {
             Play.SinglePlayerFlag = 0;
             cmd(Op::POINTSXYABS, 100, 0, 0);
         },
         [] { EXPECT_EQ(Scoring.Score, 0); }},
        {"STARTTIMER1", [&] { cmd(Op::STARTTIMER1, 77); },
         [] { EXPECT_EQ(GameClock.RecipeTimer1.load(), 77); }},
        {"DEDFORCOMBO outside every combo pays the base points",
         [&] {
             Play.SinglePlayerFlag = 1;
             El(0).basePoints = 40;
             cmd(Op::DEDFORCOMBO);
         },
         [] { EXPECT_EQ(Scoring.Score, 40); }},
        {"DEDFORCOMBO of an incomplete combo",
         [&] {
             ComboTables.ComboCount = 1;
             ComboTables.ComboDefs[0].count = 2;
             // Elements 0 and 5 form the combo. Element 5 is not down yet, so element 0 is marked
             // and pays its own 40 points.
             ComboTables.ComboDefs[0].elements = {0, 5};
             El(0).comboIndex = 0;
             El(0).basePoints = 40;
             cmd(Op::DEDFORCOMBO);
         },
         [] {
             EXPECT_EQ(Scoring.Score, 40);
             EXPECT_EQ(El(0).comboMemberDown, 1);
             EXPECT_EQ(ComboTables.ComboDefs[0].awardPending, 0);
             EXPECT_EQ(ComboTables.ComboDefs[0].x, 150);
         }},
        {"DEDFORCOMBO completing its combo",
         [&] {
             ComboTables.ComboCount = 1;
             ComboTables.ComboDefs[0].count = 2;
             ComboTables.ComboDefs[0].elements = {0, 5};
             // With the other member already down, element 0 completes the combo. Nothing is paid
             // now; the award is left pending with the tick at which it was completed.
             El(5).comboMemberDown = 1;
             El(0).comboIndex = 0;
             El(0).basePoints = 40;
             cmd(Op::DEDFORCOMBO);
         },
         [] {
             EXPECT_EQ(Scoring.Score, 0) << "the combo pays later";
             EXPECT_EQ(ComboTables.ComboDefs[0].awardPending, 1);
             EXPECT_EQ(ComboTables.ComboDefs[0].awardTick, StepClocks.GameTick);
         }},
        {"DEDFORCOMBO completed by another player in a network game",
         [&] {
             Play.SinglePlayerFlag = 0;
             ComboTables.ComboCount = 1;
             ComboTables.ComboDefs[0].count = 2;
             ComboTables.ComboDefs[0].elements = {0, 5};
             El(5).comboMemberDown = 1;
             El(5).hitTick = 9;
             // The other member was hit by player 3, so the combo is closed here without an award.
             El(5).hitValue = 3;
             El(0).comboIndex = 0;
             cmd(Op::DEDFORCOMBO);
         },
         [] {
             EXPECT_EQ(ComboTables.ComboDefs[0].closed, 1);
             EXPECT_EQ(ComboTables.ComboDefs[0].awardPending, 0);
         }},
        {"RUN_REC_AT walks past busy elements",
         [&] {
             for (int e = 4; e < 8; ++e) Build(e).recipe({1}).recipe({1}).recipe({1});
             // E4 is on recipe 2 and so is busy, which makes the search go on to the next element,
             // E5.
             El(4).sequenceNumber = 2;
             Play.SinglePlayerFlag = 0;
             cmd(Op::RUN_REC_AT, RunName("E4"), 2);
         },
         [] {
             EXPECT_EQ(El(5).sequenceNumber, 2);
             EXPECT_FLOAT_EQ(El(5).x, 100.0f);
             // The chosen element takes the caller's x and goes one deeper, 50 + 1.
             EXPECT_EQ(El(5).depth, 51);
             EXPECT_EQ(El(5).recipeFrame, 0);
         }},
        {"RUN_REC_AT with every element busy stays in the table",
         [&] {
             for (int e = 4; e < 8; ++e) {
                 Build(e).recipe({1}).recipe({1}).recipe({1});
                 El(e).sequenceNumber = 2;
             }
             cmd(Op::RUN_REC_AT, RunName("E4"), 2);
         },
         [] {
             int moved = 0;
             for (int e = 4; e < 8; ++e) moved += El(e).depth == 51;
             // With no free element the search must still end and move exactly one of the four.
             EXPECT_EQ(moved, 1);
         }},
        {"STARS turns the fields",
         [&] {
             LevelStart.StarFieldTurn = 3;
             LayerTables.LayerCount = 1;
             LayerTables.LevelLayers[0].scrollX = 1230.0f;
             cmd(Op::STARS, 0, 0, 3);
         },
         [] {
             EXPECT_EQ(LevelStart.StarFieldTurn, 4);
             // The scroll is stored in tenths, so 1230 is read as 123 pixels.
             EXPECT_EQ(LogicStep.StarCameraX, 123);
         }},
        {"HIDE_INTERFACE in arcade",
         [&] {
             HudData.LevelEndHudActive = 0;
             cmd(Op::HIDE_INTERFACE);
         },
         [] {
             EXPECT_EQ(HudData.LevelEndHudActive, 1);
             HudData.LevelEndHudActive = 0;
             Panels.LevelEndLock = 0;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        PlainActor();
        El(0).pointsToAward = 0;
        El(0).ownerPlayer = static_cast<int16_t>(SessionRoles.LocalPlayerSlot);
        El(0).x = 100.0f;
        // Elements 5 and 6 get five recipes, so the recipe numbers 2 to 4 that the rows ask for
        // exist.
        for (int e : {5, 6}) {
            auto other = Build(e);
            for (int r = 0; r < 5; ++r) other.recipe({1, 2});
        }
        row.setup();
        // One tick of element 0 runs the command once and leaves the elements it names as the
        // command left them.
        Tick(0);
        row.check();
        TearDown();
    }
    SetUp();
}

TEST_F(RecipeObjectTest, CodesRunElsewhereOrWithoutEffectChangeNothingHere) {
    for (int code : {0, 5, 14, 20, 24, 25, 26, 27, 29, 62, 63, 200, 255}) {
        SCOPED_TRACE(code);
        SetUp();
        PlainActor();
        // The code is written straight into the actor's table, because some of these numbers have
        // no named command for the builder.
        Actor(0).InsOp[0][0] = static_cast<uint8_t>(code);
        // With an argument of 3, a code wrongly handled as a jump or a shift would change one of
        // the values checked below.
        Actor(0).InsArg1[0][0] = 3;
        El(0).pointsToAward = 0;
        const Element before = El(0);
        Tick(0);
        EXPECT_EQ(El(0).sequenceNumber, before.sequenceNumber);
        // A command without effect must still let the entry end, so the position advances.
        EXPECT_EQ(El(0).recipeFrame, 1);
        EXPECT_FLOAT_EQ(El(0).x, before.x);
        EXPECT_EQ(El(0).depth, before.depth);
        const CommandPlace place = RecipeCommandFor(code).place;
        EXPECT_NE(place, CommandPlace::Here);
        TearDown();
    }
    SetUp();
    EXPECT_EQ(RecipeCommandFor(14).place, CommandPlace::Elsewhere);
    EXPECT_EQ(RecipeCommandFor(20).place, CommandPlace::NoEffect);
    EXPECT_EQ(RecipeCommandFor(26).place, CommandPlace::Unassigned);
}

// STARTTIMER1's value runs down with the world's clock only: not while the world is frozen,
// not during the level-start fade. Below 1, SEQ_CHOOSE_RND_TIMER1 takes its table's last value.
TEST_F(RecipeObjectTest, TheRecipeTimerRunsOnlyWhileTheWorldClockDoes) {
    const int table = qftool::ChoiceList({1, 5});
    // Rebuilds the actor and sets the element back to entry 0, so each call runs its command once
    // from the same start.
    auto run = [](Op op, int a) {
        PlainActor();
        Recipe(0, 0).entry(0).cmd(op, a);
        El(0).sequenceNumber = 0;
        El(0).recipeFrame = 0;
        El(0).pointsToAward = 0;
        Tick(0);
    };
    // Calls the timer routine directly. Tick moves GameTick but not the recipe timer, so the two
    // can be tested apart.
    auto timerCalls = [](int n) {
        for (int i = 0; i < n; ++i) OnTimerTick();
    };
    run(Op::STARTTIMER1, 3);
    ASSERT_EQ(GameClock.RecipeTimer1.load(), 3);
    StepClocks.WorldFrozen = 1;
    timerCalls(50);
    EXPECT_EQ(GameClock.RecipeTimer1.load(), 3) << "frozen";
    StepClocks.WorldFrozen = 0;
    SceneEffects.LevelStartFadeTicks = 38;
    timerCalls(50);
    EXPECT_EQ(GameClock.RecipeTimer1.load(), 3) << "during the fade";
    SceneEffects.LevelStartFadeTicks = 0;
    timerCalls(2);
    // The 100 calls made during the freeze and the fade did not count; the two made now take 3 to
    // 1.
    EXPECT_EQ(GameClock.RecipeTimer1.load(), 1);
    run(Op::SEQ_CHOOSE_RND_TIMER1, table);
    EXPECT_EQ(El(0).sequenceNumber, 1) << "still running: a value but the last";
    // This call takes the timer from 1 to 0, which already counts as run out.
    timerCalls(1);
    run(Op::SEQ_CHOOSE_RND_TIMER1, table);
    EXPECT_EQ(El(0).sequenceNumber, 5) << "run out";
    timerCalls(10);
    // It goes on below zero, from 0 to -10, so a reader must test for less than 1 and not for
    // equality with 0.
    EXPECT_EQ(GameClock.RecipeTimer1.load(), -10) << "no lower bound";
}

// Runs recipe sounds through the real engine instead of the recorded calls, because picking a free
// bomb copy depends on what is still playing.
class BombSoundTest : public RecipeObjectTest {
protected:
    void SetUp() override {
        RecipeObjectTest::SetUp();
        // This must follow the base SetUp, whose weapon reset would otherwise come after it and
        // could replace these calls.
        ShotSounds = DefaultShotSoundCalls();
        sys::AudioNullFailOpen(0);
        if (!Timers.TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(StopTimer(0), 0);
        for (int slot : {3, 4}) {
            // 44100 samples at 44100 Hz last one second, so the first copy cannot have ended by
            // the second tick.
            const std::vector<uint8_t> pcm = qftool::WavPcmBytes(std::vector<int16_t>(44100, 100));
            ASSERT_EQ(SampleCreateBuffer(slot, pcm.data(), static_cast<uint32_t>(pcm.size()),
                                         SoundVolumeControl | SoundPanControl | SoundMono, 44100),
                      0);
        }
    }
    void TearDown() override {
        // The engine stops before the base class clears the scene and the state that the sounds
        // were started from.
        SoundShutdown();
        RecipeObjectTest::TearDown();
    }
};

TEST_F(BombSoundTest, TwoBombEntriesInARowUseBothCopies) {
    // The bomb sound id stands for this pair of slots. The first entry takes slot 3; the second
    // finds it still sounding and takes slot 4.
    GameplayAssets.BombSounds = {3, 4};
    Build(0).recipe({1, 2}, kInsCycle).entry(0).sound(kBombSoundId).entry(1).sound(kBombSoundId);
    El(0).pointsToAward = 0;
    Tick(0);
    EXPECT_EQ(El(0).soundId, 3);
    Tick(0);
    EXPECT_EQ(El(0).soundId, 4) << "the first copy still sounds";
}

}  // namespace
