/*
 * Drives shootable props through their reactions: the tests put an element into an action state,
 * deliver hits with Hit, move time with Tick or Step and read the element's counters back.
 * pointsToAward is the common thread: kArmedPoints means ready for the next hit, 0 means that a
 * hit is pending or its reaction is still running. Tests with a second setup call SetUp by hand,
 * since state otherwise carries over from one part to the next.
 */
#include "game/shot_driven.h"

#include <gtest/gtest.h>

#include <vector>

#include "recipe_fixture.h"

namespace {

class ShotDrivenTest : public RecipeTest {
protected:
    // Element 0 in `state`, its actor with FLY frames 0..n-1 (frame slots 1..n, repeated).
    static void Prop(int state, int flyFrames) {
        El(0).actionState = static_cast<int16_t>(state);
        ActorDef& a = Actor(0);
        a.FlyFrameCount = static_cast<int16_t>(flyFrames);
        for (int k = 0; k < flyFrames; ++k) a.FlyFrames[k] = static_cast<int16_t>(1 + k % kFrames);
    }
    // Counts the ACTION events with kActionNothing in ApplyQueue, the sign that this machine
    // decided to remove an element.
    static int QueuedNothing() {
        int n = 0;
        for (int i = 0; i < GameEvents.ApplyQueue.count; ++i) {
            const GameEvent& ev = GameEvents.ApplyQueue.events[i];
            n += ev.type == ACTION && ev.code == kActionNothing;
        }
        return n;
    }
};

TEST_F(ShotDrivenTest, StayTakesItsLoopsThenHidesAndTriggersItsLink) {
    Build(0).sound(SoundListHit, 31).sound(SoundListHit, 32);
    Prop(kActionStay, 1);
    El(0).loopsCount = 2;
    El(0).hideAfterUse = 1;
    El(0).joinedEndAnima = 4;
    El(4).actionState = kActionNothing;
    const float x = El(0).x;
    std::vector<int> played;
    // Two hits use up loopsCount; the third plays nothing, moves the prop to kUsedUpX and fires
    // the link, which shows as element 4 losing its points. A -1 in played stands for a tick
    // without a sound.
    for (int hit = 0; hit < 3; ++hit) {
        Hit(0);
        SoundRecorder::calls.clear();
        Tick(0);
        EXPECT_EQ(El(0).pointsToAward, kArmedPoints) << hit;
        played.push_back(SoundRecorder::calls.empty() ? -1 : SoundRecorder::calls[0].slot);
        if (hit < 2) {
            EXPECT_FLOAT_EQ(El(0).x, x);
            EXPECT_NE(El(4).pointsToAward, 0);
        }
    }
    EXPECT_EQ(played, (std::vector<int>{31, 32, -1}))
        << "the HIT sounds in order; the third hit hides";
    EXPECT_FLOAT_EQ(El(0).x, kUsedUpX);
    EXPECT_EQ(El(4).pointsToAward, 0);
}

TEST_F(ShotDrivenTest, StepPropAdvancesOneFramePerHitThenRepeatsItsLoops) {
    auto actor = Build(0);
    actor.sound(SoundListHit, 31).sound(SoundListDed, 41);
    actor.recipe({1, 2, 3, 4, 5});
    El(0).actionState = kActionByShootByStep;
    El(0).startRepeatFrame = 3;
    El(0).loopsCount = 2;
    for (int hit = 1; hit <= 2; ++hit) {
        Hit(0);
        Step(3);
        EXPECT_EQ(El(0).recipeFrame, hit) << "one frame per hit";
    }
    SoundRecorder::calls.clear();
    Hit(0);
    Step(1);
    EXPECT_EQ(El(0).recipeFrame, 3);
    EXPECT_EQ(El(0).mode, 2) << "from STARTREPEATFRAME it runs by itself";
    // From frame 3 it takes 2 ticks to reach the first wrap and 5 for a whole run, so 12 ticks
    // cover the two loops. The prop then rests at frame 0 in mode 0.
    Step(2 + 5 + 5);
    EXPECT_EQ(El(0).mode, 0);
    EXPECT_EQ(El(0).recipeFrame, 0);
    EXPECT_EQ(SoundPlays(41), 1) << "a DED sound at every wrap but the last";
    Step(3);
    EXPECT_EQ(El(0).recipeFrame, 0) << "waits for hits again";

    SetUp();
    Build(0).recipe({1, 2, 3});
    El(0).actionState = kActionByShootByStep;
    El(0).startRepeatFrame = 0;
    El(0).loopsCount = 1;
    El(0).recipeFrame = 2;
    Hit(0);
    Step(1);
    EXPECT_EQ(El(0).recipeFrame, 0);
    EXPECT_EQ(El(0).mode, 1) << "STARTREPEATFRAME 0: the last wrap starts the run again";
}

TEST_F(ShotDrivenTest, TheWheelTurnsFromTheSecondTickWithRemaindersDropped) {
    struct Case {
        int param, flyFrames;
        std::vector<int> frames;
    } cases[] = {
        // The accumulator takes the speed on the first tick; the speed falls on tick 605.
        {70, 40, {0, 7, 14, 21, 28, 34}},
        {-70, 20, {0, 13, 6, 19, 12, 6}},  // from the right: backwards, wrapping
    };
    // The steps fit speed / 10 in whole numbers: 70 moves 7 frames and 69 moves 6, which is why 28
    // is followed by 34. With 20 frames, 7 back from 0 wraps to 13.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        SetUp();
        Prop(kActionByShootFewCycleDec, c.flyFrames);
        El(0).baseAnimationDelay = 5;
        Hit(0, c.param);
        std::vector<int> seen;
        for (size_t k = 0; k < c.frames.size(); ++k) {
            Tick(0);
            seen.push_back(El(0).sequenceNumber);
        }
        EXPECT_EQ(seen, c.frames);
    }
}

TEST_F(ShotDrivenTest, TheWheelStopsAndArmsAgainWhenItsSpeedRunsOut) {
    Prop(kActionByShootFewCycleDec, 12);
    El(0).baseAnimationDelay = 1;
    Hit(0, 3);
    Step(3);
    EXPECT_EQ(El(0).pointsToAward, kArmedPoints);
    const int seq = El(0).sequenceNumber;
    Step(5);
    EXPECT_EQ(El(0).sequenceNumber, seq);

    SetUp();
    Prop(kActionByShootFewCycleDec, 12);
    Hit(0, 71);  // the hit past MAXN
    const float y = El(0).y;
    StepClocks.WorldFrozen = 1;
    Step(1);
    EXPECT_EQ(El(0).mode, 1) << "the drop starts also while frozen";
    EXPECT_FLOAT_EQ(El(0).y, y - 5.0f);
    StepClocks.WorldFrozen = 0;
    // The bound of 400 ticks turns a prop that never leaves into a failure instead of an endless
    // loop.
    for (int k = 0; k < 400 && El(0).active; ++k) Step(1);
    EXPECT_EQ(El(0).active, 0);
}

TEST_F(ShotDrivenTest, SpeedUpWheelNeverStopsAndPaysAgainBelow51) {
    Prop(kActionByShootSpeedupDec, 4);
    El(0).baseAnimationDelay = 1;
    Obj(0).carryPosX = 60;  // SPEEDUP limit
    Hit(0, 60);
    El(0).verticalSpeed = 1;  // the award was paid
    // Five ticks take the speed from 60 to 50, and falling under 51 clears verticalSpeed, which
    // lets the wheel pay once more.
    Step(5);
    EXPECT_EQ(El(0).horizontalSpeed, 50);
    EXPECT_EQ(El(0).verticalSpeed, 0);
    Step(40);
    EXPECT_EQ(El(0).horizontalSpeed, 16);
    const int seq = El(0).sequenceNumber;
    Step(1);
    EXPECT_NE(El(0).sequenceNumber, seq);
    // In this state sequenceNumber ranges over frames x 50, so 0 to 199 for four frames and not 0
    // to 3.
    EXPECT_LT(El(0).sequenceNumber, 4 * 50);
}

TEST_F(ShotDrivenTest, ThePendulumArmsOnlyWhenItStopsAtFrameZero) {
    Prop(kActionByShootDecGravity, 16);
    El(0).baseAnimationDelay = 4;
    Hit(0, 70);
    int armedAt = -1;
    // armedAt keeps -1 if the swing does not arm within 3000 ticks, so a missing stop fails just
    // like a stop on the wrong frame.
    for (int k = 0; k < 3000 && armedAt < 0; ++k) {
        Tick(0);
        if (El(0).pointsToAward == kArmedPoints) armedAt = El(0).sequenceNumber;
    }
    EXPECT_EQ(armedAt, 0);

    SetUp();
    Prop(kActionByShootDecGravity, 16);
    El(0).baseAnimationDelay = 1;
    // The end of a swing is built by hand: speed 1 on frame 5, away from frame 0.
    El(0).sequenceNumber = 5;
    El(0).pointsToAward = 0;
    El(0).horizontalSpeed = 1;
    Tick(0);  // the speed runs out on frame 5: it turns, unarmed
    EXPECT_EQ(El(0).pointsToAward, 0);
    EXPECT_EQ(El(0).directionFlag, 1);
}

TEST_F(ShotDrivenTest, StayCycleWaitsForTheFadeAndIsRemovedOnlyByTheDecidingMachine) {
    for (int deciding = 0; deciding < 2; ++deciding) {
        SCOPED_TRACE(deciding);
        SetUp();
        // With NetIsHost at 0, only the single player flag makes this machine the deciding one;
        // the other pass is a guest in a network game.
        Play.SinglePlayerFlag = static_cast<uint8_t>(deciding);
        SessionRoles.NetIsHost = 0;
        Prop(kActionStayCycle, 2);
        Hit(0);
        // The hit has to wait out the fade and not get lost: once the fade ticks are cleared, one
        // step is enough for the reaction.
        SceneEffects.LevelStartFadeTicks = 5;
        Step(3);
        EXPECT_EQ(El(0).pointsToAward, 0) << "no reaction during the fade";
        SceneEffects.LevelStartFadeTicks = 0;
        Step(1);
        EXPECT_EQ(El(0).pointsToAward, kFinishedPoints);
        EXPECT_LT(El(0).motionY, -5) << "-7, and on an even tick already + 1";
        for (int k = 0; k < 200 && El(0).y <= 800.0f; ++k) Step(1);
        EXPECT_GT(El(0).y, 800.0f);
        // One more tick after the prop has passed 800 lets the removal be queued.
        Tick(0);
        EXPECT_EQ(QueuedNothing() > 0, deciding == 1);
    }
}

TEST_F(ShotDrivenTest, OneCycleTriggersItsEndLinkOnEveryDivisorthCycleInANetworkGame) {
    Play.SinglePlayerFlag = 0;
    SessionRoles.NetIsHost = 0;
    Prop(kActionByShootOneCycle, 3);
    El(0).rndDestroyableDivisor = -2;  // read by its size
    El(0).joinedEndAnima = 5;
    El(5).actionState = kActionNothing;
    std::vector<int> triggered;
    for (int cycle = 0; cycle < 4; ++cycle) {
        // The link is refilled before each cycle, so a 0 afterwards belongs to this cycle. The
        // divisor -2 counts as 2, hence the second and fourth cycle.
        El(5).pointsToAward = 20;
        Hit(0);
        Step(3);
        EXPECT_EQ(El(0).pointsToAward, kArmedPoints);
        triggered.push_back(El(5).pointsToAward == 0);
    }
    EXPECT_EQ(triggered, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(ShotDrivenTest, SynchroToShowsItsLeadersRecipeFrame) {
    Build(0).recipe({1, 2, 3});
    El(0).pointsToAward = 0;
    Build(1).recipe({4, 5, 6});
    El(1).actionState = kActionSynchroTo;
    Obj(1).synchroToElement = 0;
    // The leader's frame number is an index into the follower's own recipe: leader frame 1 picks
    // entry 5 of {4, 5, 6}, not the leader's picture 2.
    Step(1);
    EXPECT_EQ(Sprites.SpriteTable[1]->frame, FrameStore.FrameTable[5]);
    Step(1);
    EXPECT_EQ(Sprites.SpriteTable[1]->frame, FrameStore.FrameTable[6]);
    // The null frame serves as a marker: if it is still null after the step, nothing was placed.
    Sprites.SpriteTable[1]->frame = nullptr;
    Obj(1).synchroToElement = -1;  // not found at spawn
    Step(1);
    EXPECT_EQ(Sprites.SpriteTable[1]->frame, nullptr);
    Obj(1).synchroToElement = 0;
    El(0).recipeFrame = 2;
    Build(1).recipe({4});  // shorter than the leader's recipe
    Actor(1).InsRecipeCount = 1;
    Actor(1).InsCount[0] = 1;
    El(0).pointsToAward = 20;
    Step(1);
    EXPECT_EQ(Sprites.SpriteTable[1]->frame, nullptr)
        << "a leader frame beyond this recipe is not placed";
}

TEST_F(ShotDrivenTest, PropsWithoutFramesOrWithHostileSpeedsStayInRange) {
    for (int state : {kActionStay, kActionStayCycle, kActionByShootByStep, kActionByShootOneCycle,
                      kActionByShootCycle, kActionByShootFewCycleDec, kActionByShootSpeedupDec,
                      kActionByShootDecGravity, kActionSynchroTo}) {
        SCOPED_TRACE(state);
        // Zero frames leave no length to wrap by, so no state may divide by it or index with it.
        // That pass asserts nothing beyond finishing its 30 ticks.
        for (int frames : {0, 3}) {
            SetUp();
            Prop(state, frames);
            El(0).loopsCount = 32767;
            El(0).sequenceNumber = -32768;
            El(0).motionX = 32767;
            Obj(0).synchroToElement = 9999;
            Hit(0, -32768);
            El(0).horizontalSpeed = 32767;
            Step(30);
            // The spinning states wrap whatever they start from.
            const bool spins = state == kActionByShootCycle || state == kActionByShootFewCycleDec ||
                               state == kActionByShootSpeedupDec ||
                               state == kActionByShootDecGravity;
            if (frames > 0 && spins) {
                const int limit = state == kActionByShootSpeedupDec ? frames * 50 : frames;
                EXPECT_GE(El(0).sequenceNumber, 0);
                EXPECT_LT(El(0).sequenceNumber, limit);
            }
        }
    }
}

}  // namespace
