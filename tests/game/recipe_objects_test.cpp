#include "game/recipe_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/game_clock.h"
#include "game/logic_step.h"
#include "game/recipe_commands.h"
#include "game/shot_reactions.h"
#include "game/star_fields.h"
#include "game/weapons.h"
#include "platform/timers.h"
#include "qftool/wav_writer.h"
#include "sound/sound_engine.h"
#include "sys/audio.h"
#include "recipe_fixture.h"

namespace {

using qftool::RunName;
using Op = RecipeOp;

class RecipeObjectTest : public RecipeTest {
protected:
    // Actor 0: `recipes` recipes of frames 1, 2, 3 without flags.
    static void PlainActor(int recipes = 6) {
        auto a = Build(0);
        for (int r = 0; r < recipes; ++r) a.recipe({1, 2, 3});
    }
    static qftool::RecipeBuilder Recipe(int actor, int r) { return qftool::RecipeBuilder(actor, r); }
};

TEST_F(RecipeObjectTest, AnArmedObjectShowsItsEntryAndDriftsButDoesNotPlay) {
    Build(0).recipe({1, 2, 3}).drift(2, 1).entry(0).cmd(Op::SETSORT, 9);
    El(0).recipeFrame = 1;
    const float x = El(0).x, y = El(0).y;
    Step(3);
    EXPECT_EQ(El(0).recipeFrame, 1) << "armed: no animation";
    EXPECT_EQ(El(0).sortKey, 0) << "armed: no commands";
    EXPECT_FLOAT_EQ(El(0).x, x + 6.0f);
    EXPECT_FLOAT_EQ(El(0).y, y + 3.0f);
    EXPECT_EQ(SpriteTable[0]->frame, FrameTable[2]) << "the entry it stopped on";

    El(0).flagBits = kFlagPlaysByItself;  // FLAG 8 plays without a hit
    Step(1);
    EXPECT_EQ(El(0).recipeFrame, 2);
}

TEST_F(RecipeObjectTest, FrozenAndFadeStopAfterPlacement) {
    Build(0).recipe({1, 2, 3}).drift(2, 0);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which ? "fade" : "frozen");
        El(0).pointsToAward = 0;
        El(0).recipeFrame = 1;
        El(0).x = 100.0f;
        WorldFrozen = which == 0;
        LevelStartFadeTicks = which == 1 ? 5 : 0;
        SpriteTable[0]->frame = nullptr;
        Step(2);
        EXPECT_EQ(SpriteTable[0]->frame, FrameTable[2]) << "placed";
        EXPECT_EQ(El(0).recipeFrame, 1);
        EXPECT_FLOAT_EQ(El(0).x, 100.0f);
    }
    WorldFrozen = 0;
    LevelStartFadeTicks = 0;
}

TEST_F(RecipeObjectTest, AfterAShootJumpTheNewRecipePaysWhileTheCommandIsTheOldOnes) {
    SinglePlayerFlag = 1;
    auto r0 = Build(0).recipe({1, 2});
    r0.shootJmp(2, 1).entry(0).cmd(Op::SETDY, 7);
    Recipe(0, 0).recipe({4, 5}).entry(0).points(100).sound(9, 80, 100);
    El(0).pointsToAward = 0;
    El(0).ownerPlayer = static_cast<int16_t>(LocalPlayerSlot);  // as the hit left it
    El(0).shotsReceived = 2;
    Tick(0);
    EXPECT_EQ(El(0).sequenceNumber, 1);
    EXPECT_EQ(Score, 100) << "recipe 1's entry 0 paid in the same update";
    EXPECT_EQ(SoundPlays(9), 1);
    EXPECT_EQ(El(0).motionY, 7) << "the command came from recipe 0";
    EXPECT_EQ(El(0).recipeFrame, 1);
}

TEST_F(RecipeObjectTest, StepsAndEndsOfRecipes) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        int steps;
        int seq, pos, points;
    };
    const Case cases[] = {
        {"SEQ is relative and skips entry 0", [] { PlainActor(); Recipe(0, 3).entry(0).cmd(Op::SEQ, 2); El(0).sequenceNumber = 3; }, 1, 5, 1, 0},
        {"a jump out of a one-entry recipe ends on the new seq",
         [] { auto a = Build(0); a.recipe({1}).entry(0).cmd(Op::SEQ, 2); a.recipe({1}); a.recipe({1, 2, 3}); a.recipe({1}); },
         1, 3, 0, kArmedPoints},
        {"a jump outside the recipes is not taken", [] { PlainActor(3); Recipe(0, 0).entry(0).cmd(Op::SEQ, 7); }, 1, 0, 1, 0},
        {"JMP moves by a + 1 and hands over", [] { PlainActor(); Recipe(0, 0).entry(0).cmd(Op::JMP, 1); }, 1, 1, 0, kArmedPoints},
        {"JMP in a CYCLE recipe restarts", [] { Build(0).recipe({1, 2, 3, 4}, InsCycle).entry(0).cmd(Op::JMP, 1); }, 1, 0, 0, 0},
        {"JMP in a falling recipe holds the last entry", [] { Build(0).recipe({1, 2, 3, 4}, InsFallDown).entry(0).cmd(Op::JMP, 1); }, 1, 0, 3, 0},
        {"the end of a recipe re-arms the next", [] { PlainActor(2); }, 3, 1, 0, kArmedPoints},
        {"the last recipe holds", [] { PlainActor(2); El(0).sequenceNumber = 1; }, 3, 1, 2, kFinishedPoints},
        {"LOOPRECIPES starts again", [] { PlainActor(2); El(0).sequenceNumber = 1; El(0).holdAtEnd = 0; }, 3, 0, 0, kArmedPoints},
        {"a CYCLE recipe keeps playing", [] { Build(0).recipe({1, 2}, InsCycle); }, 5, 0, 1, 0},
        {"an ANGEL out of sight has finished", [] { Build(0).recipe({1, 2}, InsAngel).recipe({1}); El(0).y = -5000.0f; El(0).sequenceNumber = 0; }, 2, 0, 0, kFinishedPoints},
        {"an ANGEL still in sight goes on", [] { Build(0).recipe({1, 2}, InsAngel); }, 2, 0, 0, 0},
        {"a fall below sight goes on to the next recipe", [] { Build(0).recipe({1, 2}, InsFallDown).recipe({1}); El(0).y = 5000.0f; }, 2, 1, 0, kFinishedPoints},
        {"a fall from the last recipe wraps to 0", [] { Build(0).recipe({1}).recipe({1, 2}, InsFallDownRnd); El(0).sequenceNumber = 1; El(0).y = 5000.0f; }, 2, 0, 0, kFinishedPoints},
        {"a seq that the actor lacks: nothing", [] { PlainActor(2); El(0).sequenceNumber = 9; El(0).recipeFrame = 1; }, 3, 9, 1, 0},
        {"an entry past the recipe gives nothing and ends it", [] { PlainActor(2); El(0).recipeFrame = 7; }, 1, 1, 0, kArmedPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        El(0).pointsToAward = 0;
        c.setup();
        for (int k = 0; k < c.steps; ++k) Tick(0);
        EXPECT_EQ(El(0).sequenceNumber, c.seq);
        EXPECT_EQ(El(0).recipeFrame, c.pos);
        EXPECT_EQ(El(0).pointsToAward, c.points);
        TearDown();
    }
    SetUp();
}

TEST_F(RecipeObjectTest, TheHeldLastRecipeHidesAndTriggersItsEndLink) {
    PlainActor(1);
    El(0).pointsToAward = 0;
    El(0).hideAfterUse = 1;
    El(0).joinedEndAnima = 5;
    El(5).actionState = ActionNothing;
    Step(3);
    EXPECT_FLOAT_EQ(El(0).x, kUsedUpX);
    EXPECT_EQ(El(5).pointsToAward, 0);
}

TEST_F(RecipeObjectTest, FallEndsPlaceTheGiftAndPlayThePackageSound) {
    PackageSound = 44;
    Build(0).recipe({1}, InsFallDown).recipe({1});
    Actor(0).Santa = 1;
    El(0).pointsToAward = 0;
    El(0).y = 5000.0f;
    Tick(0);
    EXPECT_EQ(El(0).pointsToAward, kFinishedPoints);
    EXPECT_EQ(SoundPlays(44), 0) << "the sound goes to the engine, not the shot calls";
    PackageSound = -1;
}

TEST_F(RecipeObjectTest, TempoAbove1000PlaysFasterAndFallDownUpBecomesRnd) {
    Build(0).recipe({1, 2, 3, 4, 5}, InsCycle, 1020);
    El(0).baseAnimationDelay = 10;  // tempo 20: every 2 ticks
    El(0).pointsToAward = 0;
    GameTick = 1000;
    for (int k = 0; k < 8; ++k) Tick(0);
    EXPECT_EQ(El(0).recipeFrame, 4);

    Build(1).recipe({1, 2}, InsFallDownUp);
    Actor(1).FallDownUp = -6;
    El(1).pointsToAward = 0;
    El(1).randomDrift = 2;
    const float x = El(1).x, y = El(1).y;
    Tick(1);
    EXPECT_EQ(Actor(1).InsKind[0], InsFallDownRnd) << "rewritten for the rest of the level";
    EXPECT_FLOAT_EQ(El(1).y, y - 6.0f);
    EXPECT_FLOAT_EQ(El(1).x, x + 2.0f);
}

TEST_F(RecipeObjectTest, MoveToArrivesAndTheThrowFallsToTheFloor) {
    auto a = Build(0);
    a.recipe({1, 2}, InsCycle).moveTo(130, 200, 30, 1);  // 2 pixels a tick
    a.recipe({3});
    El(0).x = 100.0f;
    El(0).y = 200.0f;
    for (int k = 0; k < 14; ++k) Tick(0);
    EXPECT_FLOAT_EQ(El(0).x, 128.0f);
    EXPECT_EQ(El(0).sequenceNumber, 0);
    Tick(0);  // 2 away: within one step
    EXPECT_FLOAT_EQ(El(0).x, 130.0f);
    Tick(0);
    EXPECT_EQ(El(0).sequenceNumber, 1) << "arrived";
    EXPECT_FLOAT_EQ(MoveVelocity.x, 2.0f);

    auto b = Build(1);
    b.recipe({1}, InsCycle).moveTo(0, 0, -1, 1);
    b.recipe({2});
    MoveVelocity = {5.0f, 0.0f};
    El(1).y = 440.0f;
    const float x = El(1).x;
    Tick(1);
    EXPECT_FLOAT_EQ(El(1).x, x + 3.5f);
    EXPECT_FLOAT_EQ(El(1).y, 436.0f);
    EXPECT_FLOAT_EQ(MoveVelocity.y, 0.4f);
    for (int k = 0; k < 40 && El(1).sequenceNumber == 0; ++k) Tick(1);
    EXPECT_EQ(El(1).sequenceNumber, 1);
    EXPECT_GT(El(1).y, 450.0f);
}

TEST_F(RecipeObjectTest, MoveToAtItsTargetAndBackwardSpeedsStayFinite) {
    auto a = Build(0);
    a.recipe({1}, InsCycle).moveTo(100, 200, 30, 1);
    a.recipe({1});
    auto b = Build(1);
    b.recipe({1}, InsCycle).moveTo(100, 200, -20, 1);
    El(0).x = 100.0f;
    El(1).x = 500.0f;
    Step(3);
    EXPECT_EQ(El(0).sequenceNumber, 1) << "d = 0 counts as arrived";
    EXPECT_FLOAT_EQ(El(1).x, 500.0f) << "a speed below -1 is no MOVETO";
    EXPECT_TRUE(std::isfinite(El(0).x) && std::isfinite(El(0).y));
}

TEST_F(RecipeObjectTest, TheSinkFadesOutAndRisesUntilItsCap) {
    Build(0).recipe({1, 2}, InsAngel | InsCycle);
    El(0).pointsToAward = 0;
    El(0).depth = 20;
    El(0).sinkCounter = 117;
    const float y = El(0).y;
    Tick(0);
    EXPECT_TRUE(SpriteTable[0]->translucent);
    EXPECT_EQ(SpriteTable[0]->translucencyLevel, 22);
    EXPECT_EQ(El(0).sinkCounter, 118);
    EXPECT_FLOAT_EQ(El(0).y, y - std::trunc(118.0f * 60.0f / 100.0f / 3.0f));
    Step(5);
    EXPECT_EQ(El(0).sinkCounter, kSinkCounterLimit);

    Obj(1).transparency = 1;  // NOTRANSPARENT
    Build(1).recipe({1}, InsAngel | InsCycle);
    El(1).pointsToAward = 0;
    Tick(1);
    EXPECT_FALSE(SpriteTable[1]->translucent);
}

TEST_F(RecipeObjectTest, TriggersReachHigherIndicesThisStepAndLowerOnesTheNext) {
    const int name = RunName("E5");
    const int low = RunName("E1");
    Build(0).recipe({1, 2}).entry(0).cmd(Op::RUN, name);
    Build(3).recipe({1, 2}).entry(0).cmd(Op::RUN, low);
    for (int e : {1, 5}) Build(e).recipe({1, 2, 3});
    El(0).pointsToAward = El(3).pointsToAward = 0;
    Step(1);
    EXPECT_EQ(El(5).recipeFrame, 1) << "E5 played in the same step";
    EXPECT_EQ(El(1).recipeFrame, 0) << "E1 waits for the next step";
    EXPECT_EQ(El(1).pointsToAward, 0);
    Step(1);
    EXPECT_EQ(El(1).recipeFrame, 1);
}

TEST_F(RecipeObjectTest, PropsCaughtInAnExplosionPayItsMultiplier) {
    Build(1).recipe({1});
    Actor(1).InsShootLimit[0] = 32000;
    El(1).bombGo = 1;
    Sprite& s = *SpriteTable[1];
    s.screenX = 300;
    s.screenY = 200;
    s.width = s.height = 8;
    s.visible = 1;
    s.frame = FrameTable[1];
    ApplyAreaHit(250, 150, 350, 250, 3, LocalPlayerSlot);
    ASSERT_EQ(AreaHitCount, 1);
    // The fire step takes the queued hit as an area shot.
    AreaHitCount -= 1;
    AreaShot = 1;
    ReactToShot(AreaHitList[0]);
    AreaShot = 0;
    EXPECT_EQ(Score, 60);
}

class BombSoundTest : public RecipeObjectTest {
protected:
    void SetUp() override {
        RecipeObjectTest::SetUp();
        ShotSounds = DefaultShotSoundCalls();
        sys::AudioNullFailOpen(0);
        if (!TimersInitialised) InitTimers();
        ASSERT_EQ(SoundInit(nullptr, 44100), 0);
        ASSERT_EQ(StopTimer(0), 0);
        for (int slot : {3, 4}) {
            const std::vector<uint8_t> pcm = qftool::WavPcmBytes(std::vector<int16_t>(44100, 100));
            ASSERT_EQ(SampleCreateBuffer(slot, pcm.data(), static_cast<uint32_t>(pcm.size()),
                                         SoundVolumeControl | SoundPanControl | SoundMono, 44100),
                      0);
        }
    }
    void TearDown() override {
        SoundShutdown();
        RecipeObjectTest::TearDown();
    }
};

TEST_F(BombSoundTest, TwoBombEntriesInARowUseBothCopies) {
    BombSounds = {3, 4};
    Build(0).recipe({1, 2}, InsCycle).entry(0).sound(kBombSoundId).entry(1).sound(kBombSoundId);
    El(0).pointsToAward = 0;
    Tick(0);
    EXPECT_EQ(El(0).soundId, 3);
    Tick(0);
    EXPECT_EQ(El(0).soundId, 4) << "the first copy still sounds";
}

}  // namespace
