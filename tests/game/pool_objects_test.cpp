/*
 * Drives pooled eggs and special objects through their states and checks frames, movement, sounds,
 * score and power. Most tests place an element with AddEgg, call EggState directly and read the
 * element and its sprite back, so a single step can be judged by itself. An egg flies towards the
 * screen, then splashes or misses; a shot one breaks, and a finished one goes back to the pool
 * with mode and active at 0. One test instead runs the whole path from pool registration through
 * LaunchEgg and UpdateAllElements. Scene, random seed and game flags are shared globals, so the
 * tests set those they depend on.
 */
#include "game/pool_objects.h"

#include <array>
#include <vector>

#include "frontend/panels.h"
#include "game/combos.h"
#include "game/flight.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/respawn.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/level_params.h"
#include "mascot_face.h"
#include "platform/game_random.h"
#include "scene_fixture.h"
#include "sound_recorder.h"

namespace {

// The egg actor's frames: four turning frames at 16 sizes in three colour blocks from
// kFly, a splash of three 8-frame colour blocks from kSplash, a break from kBreak.
constexpr int kFly = 200;
constexpr int kSplash = 400;
constexpr int kBreak = 430;
constexpr int kEggActor = 60;
constexpr int kSpecialActor = 61;
constexpr int kSide = 8;

class PoolObjectTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sounds_.Open();
        // 192 is 4 turning frames times 16 sizes times 3 colour blocks, which fills slots 200 to
        // 391. The three ranges must not overlap, because Shown identifies a frame by its slot.
        for (int f = kFly; f < kFly + 192; ++f) AddFrame(f, 0x07E0, kSide, kSide);
        for (int f = kSplash; f < kSplash + 24; ++f) AddFrame(f, 0xF800, kSide, kSide);
        for (int f = kBreak; f < kBreak + 3; ++f) AddFrame(f, 0x001F, kSide, kSide);
        ActorDef& a = ActorTables.ActorDefs[kEggActor];
        for (int k = 0; k < 4; ++k) a.FlyFrames[k] = static_cast<int16_t>(kFly + k);
        a.FlyFrameCount = 4;
        a.SmokeX = 10000;
        splash_.resize(20);
        // The 20 entries repeat the 8 splash frames, so entry 17 names frame 17 % 8 = 1.
        for (int k = 0; k < 20; ++k) splash_[k] = static_cast<int16_t>(kSplash + k % 8);
        breakFrames_ = {kBreak, kBreak + 1, kBreak + 2};
        SetRecipe(a, kEggSplashRecipe, splash_);
        SetRecipe(a, kEggBreakRecipe, breakFrames_);
        a.InsRecipeCount = 2;
        LogicStep.EggDamageOn = 1;
        // Power starts full at 100, so the cost of a splash can be read straight from what is
        // left.
        Combos.FrankPower = Combos.FrankPowerStart = 100;
        Scoring.Score = 1000;
        // One value for each colour block: kind 6 lies in the second and costs 30 points or 25
        // power, kind 9 in the third.
        LevelParams.eggPoints = {10, 30, 50};
        LevelParams.eggPower = {5, 25, 45};
        StepClocks.FrameAdvanced = 1;
        StepClocks.GameTick = 1;
        RestMascotFace();
    }
    void TearDown() override {
        ClearMascotFace();
        sounds_.Close();
        SceneTest::TearDown();
    }
    // The actor keeps a raw pointer into the vector. The vector must outlive its use and must not
    // reallocate meanwhile, which is why the fixture holds the frames as members.
    static void SetRecipe(ActorDef& a, int r, std::vector<int16_t>& frames) {
        a.InsFrames[r] = frames.data();
        a.InsCount[r] = static_cast<int16_t>(frames.size());
    }

    // A flying egg in use at screen (x, y) pixels and depth, kind and approach step.
    int AddEgg(int x, int y, int depth, int kind = 0, int approach = -10) {
        const int e = nextEgg_;
        // Indices run 0 to 49 and then repeat, so a test that adds more than 50 eggs overwrites
        // its first ones.
        nextEgg_ = (nextEgg_ + 1) % 50;
        // Positions are stored in tenths of a pixel, so x = 300 goes in as 3000.
        qftool::PutSceneElement(e, kEggActor, kFly, kActionEgg, depth,
                                10.0f * static_cast<float>(x), 10.0f * static_cast<float>(y),
                                100 + e, kSide);
        Element& egg = ElementTables.Elements[e];
        // Depth is held in tenths too: depth 6 is 60, and an approach step of -10 takes it to 50,
        // which is depth 5.
        egg.frameVariant = static_cast<int16_t>(10 * depth);
        egg.approachStep = static_cast<int16_t>(approach);
        egg.eggKind = static_cast<int16_t>(kind);
        // A non-zero value marks an egg that nobody has hit; tests write 0 here to make it a shot
        // one.
        egg.pointsToAward = 20;
        egg.verticalSpeed = 20;
        egg.baseAnimationDelay = 1;
        egg.mode = 1;
        // Starting inactive lets a test see that the state function itself switches the egg on.
        egg.active = 0;
        return e;
    }
    static Element& El(int e) { return ElementTables.Elements[e]; }
    // The FrameTable slot that the element's sprite shows.
    static int Shown(int e) {
        const Sprite* s = Sprites.SpriteTable[e];
        // Frames are compared by pointer, not by pixels, since frames of one range share a colour.
        // Empty slots are skipped, so a sprite without a frame gives -1.
        for (int f = 0; f < kFrameTableSize; ++f)
            if (FrameStore.FrameTable[f] && FrameStore.FrameTable[f] == s->frame) return f;
        return -1;
    }
    // The egg starts its next animation step frozen in time: nothing moves.
    static void Step(int e, int times = 1) {
        // GameTick stays where it is; each call is one animation step only because the egg's delay
        // is 1.
        for (int i = 0; i < times; ++i) EggState(e);
    }
    int nextEgg_ = 0;
    SoundRecorder sounds_;
    std::vector<int16_t> splash_, breakFrames_;
};

TEST_F(PoolObjectTest, TheFlyingEggGrowsBySizeStepInItsColourBlock) {
    struct Case {
        int depth, kind, sequence;
        int step, block;
    };
    // The expected sizes fit depth / 5 - 1 with a ceiling of 15: depth 50 gives 9, depth 9 gives 0
    // and depth 90 stops at 15.
    const Case cases[] = {
        {90, 0, 0, 15, 0}, {20, 0, 1, 3, 0},  {10, 4, 2, 1, 0}, {9, 0, 3, 0, 0},
        {90, 5, 0, 15, 1}, {50, 6, 1, 9, 1},  {20, 7, 0, 3, 1}, {90, 8, 0, 15, 2},
        {10, 9, 3, 1, 2},  {50, 10, 0, 9, 0},  // kinds past 9 use the first block
    };
    // While the world is frozen the step still chooses a frame, so the sequence number and depth
    // that the test wrote are the ones shown.
    StepClocks.WorldFrozen = 1;
    for (const Case& c : cases) {
        const int e = AddEgg(300, 200, c.depth, c.kind);
        El(e).sequenceNumber = static_cast<int16_t>(c.sequence);
        Step(e);
        // Four turning frames make a size step and 64 frames a colour block. Depth 20, kind 7 and
        // sequence 0 give 200 + 0 + 64 + 12 = 276.
        EXPECT_EQ(Shown(e), kFly + c.sequence + 64 * c.block + 4 * c.step)
            << "depth " << c.depth << " kind " << c.kind;
        EXPECT_EQ(El(e).active, 1);
    }
    StepClocks.WorldFrozen = 0;
}

TEST_F(PoolObjectTest, SplashedAndBrokenEggsShowTheirRecipes) {
    struct Case {
        int phase, kind, recipeFrame, frame;
    };
    // A colour block adds 8 frames to a splash: kind 6 at entry 3 shows 400 + 8 + 3 = 411.
    const Case cases[] = {
        {kEggSplashed, 0, 3, kSplash + 3},
        {kEggSplashed, 6, 3, kSplash + 8 + 3},
        {kEggSplashed, 9, 17, kSplash + 16 + 1},  // entry 17 holds the second frame
        {kEggBroken, 9, 1, kBreak + 1},           // no colour block for the break
    };
    StepClocks.WorldFrozen = 1;
    for (const Case& c : cases) {
        const int e = AddEgg(300, 200, 5, c.kind);
        El(e).loopsCount = static_cast<int16_t>(c.phase);
        El(e).recipeFrame = static_cast<int16_t>(c.recipeFrame);
        Step(e);
        EXPECT_EQ(Shown(e), c.frame) << c.phase << "/" << c.kind;
    }
    StepClocks.WorldFrozen = 0;
}

TEST_F(PoolObjectTest, AnArrivingEggMissesWhollyOffScreenAndSplashesOtherwise) {
    struct Case {
        int x, y;
        bool splashes;
    };
    // The rows sit on both sides of each edge tested. An 8-pixel egg at x = -8 still splashes and
    // at -9 misses; on the right 640 splashes and 641 misses.
    const Case cases[] = {
        {-kSide - 1, 200, false}, {641, 200, false}, {300, -kSide - 1, false}, {300, 481, false},
        {-kSide, 200, true},      {640, 200, true},  {300, 200, true},
    };
    for (const Case& c : cases) {
        const int e = AddEgg(c.x, c.y, 6, 0, -10);  // depth 6 -> 5 this step
        // Sounds, mood, score and power are set afresh because a splash in an earlier row changes
        // them.
        sounds_.Clear();
        RestMascotFace();
        Scoring.Score = 1000;
        Combos.FrankPower = 100;
        Step(e);
        if (c.splashes) {
            EXPECT_EQ(El(e).loopsCount, kEggSplashed) << c.x << "," << c.y;
            EXPECT_EQ(El(e).frameVariant, 50);
            EXPECT_EQ(El(e).mode, 1);
            EXPECT_EQ(sounds_.Played().size(), 2u);  // the splat and the mascot's line
        } else {
            // A miss costs nothing: the egg goes back to the pool silently and the power stays
            // whole.
            EXPECT_EQ(El(e).mode, 0) << c.x << "," << c.y;
            EXPECT_EQ(El(e).active, 0);
            EXPECT_TRUE(sounds_.Played().empty());
            EXPECT_EQ(Combos.FrankPower, 100);
        }
    }
    // Still far enough: it flies on.
    const int e = AddEgg(300, 200, 7, 0, -10);
    Step(e);
    EXPECT_EQ(El(e).loopsCount, kEggFlying);
    EXPECT_EQ(El(e).frameVariant, 60);
}

TEST_F(PoolObjectTest, ASplashReactsByTheDrawWithTheMoodByScreenHalf) {
    struct Case {
        int reaction, x;
        int sound, mood;
    };
    const int egg = SoundRecorder::kEggSlot, line = SoundRecorder::kMascotSlot;
    // The screen half matters for reaction 0 alone among these rows: x = 100 gives mood 1 and x =
    // 400 mood 2. Reactions 2 and 3 share a splat sound but differ in mood.
    const Case cases[] = {
        {0, 100, egg + 0, 1}, {0, 400, egg + 0, 2},  {1, 300, egg + 1, 5},
        {2, 300, egg + 2, 9}, {3, 300, egg + 2, 10},
    };
    const int voice[] = {-1, 0, 1, -1, -1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        // A seed whose first draw picks the reaction.
        uint32_t seed = 1;
        for (;; ++seed) {
            GameSrand(seed);
            if (GameRand() % 4 == c.reaction) break;
        }
        // The search has already used up the first draw, so the same seed is set again and
        // EggState gets that draw itself.
        GameSrand(seed);
        RestMascotFace();
        const int e = AddEgg(c.x, 200, 6);
        sounds_.Clear();
        Step(e);
        EXPECT_EQ(Combos.MascotMood, c.mood) << c.reaction;
        EXPECT_EQ(sounds_.Played(), (std::vector<int>{c.sound, line + voice[c.mood]}))
            << c.reaction;
    }
}

TEST_F(PoolObjectTest, ASplashCostsPointsInClassicAndPowerInArcade) {
    struct Case {
        const char* what;
        int mode;
        uint8_t stats, damage;
        int power, kind;
        int score, powerAfter;
    };
    // In classic a second-block egg takes 1000 - 30 = 970 and leaves the power alone. In arcade it
    // takes 100 - 25 = 75, a third-block egg takes 45, and 10 - 25 stops at 0.
    const Case cases[] = {
        {"classic: the egg's points", 1, 0, 1, 100, 6, 970, 100},
        {"arcade: the egg's power", 0, 0, 1, 100, 6, 1000, 75},
        {"arcade, a third-block egg", 0, 0, 1, 100, 9, 1000, 55},
        {"arcade during the statistics", 0, 1, 1, 100, 6, 1000, 100},
        {"arcade without egg damage", 0, 0, 0, 100, 6, 1000, 100},
        {"arcade, never below 0", 0, 0, 1, 10, 6, 1000, 0},
    };
    for (const Case& c : cases) {
        Play.GameMode = c.mode;
        Panels.LevelStatsActive = c.stats;
        LogicStep.EggDamageOn = c.damage;
        Combos.FrankPower = c.power;
        Scoring.Score = 1000;
        const int e = AddEgg(300, 200, 6, c.kind);
        Step(e);
        EXPECT_EQ(Scoring.Score, c.score) << c.what;
        EXPECT_EQ(Combos.FrankPower, c.powerAfter) << c.what;
    }
}

TEST_F(PoolObjectTest, AShotEggBreaksWithItsSoundAndGoesBackWhenTheBreakEnds) {
    for (int phase : {kEggFlying, kEggSplashed}) {
        for (int parity : {0, 1}) {
            uint32_t seed = 1;
            for (;; ++seed) {
                GameSrand(seed);
                if (GameRand() % 2 == parity) break;
            }
            GameSrand(seed);
            const int e = AddEgg(300, 200, 40);
            El(e).loopsCount = static_cast<int16_t>(phase);
            El(e).recipeFrame = 4;
            // Zero points tell EggState that the egg was hit, whether it is still flying or
            // already splashed.
            El(e).pointsToAward = 0;
            sounds_.Clear();
            const int depthTenths = El(e).frameVariant;
            Step(e);
            EXPECT_EQ(El(e).loopsCount, kEggBroken) << phase;
            EXPECT_EQ(El(e).recipeFrame, 0);
            // The depth stays at 400 tenths; an egg still flying would have gone to 390.
            EXPECT_EQ(El(e).frameVariant, depthTenths);  // no more approach
            // The first draw picks between two break sounds: an even one plays slot offset 4, an
            // odd one offset 3.
            const int sound = SoundRecorder::kEggSlot + (parity == 0 ? 4 : 3);
            EXPECT_EQ(sounds_.Played(), std::vector<int>{sound}) << phase << " " << parity;
        }
    }
    const int e = AddEgg(300, 200, 40);
    El(e).loopsCount = kEggBroken;
    El(e).pointsToAward = 0;
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        Step(e);
        // Each step shows its entry before moving on. The third also returns the egg to the pool,
        // but the sprite keeps its last frame, so it can still be read.
        frames.push_back(Shown(e));
    }
    EXPECT_EQ(frames, (std::vector<int>{kBreak, kBreak + 1, kBreak + 2}));
    EXPECT_EQ(El(e).mode, 0);
    EXPECT_EQ(El(e).active, 0);
    // The points come back to 20, so the egg is no longer marked as hit when it is thrown again.
    EXPECT_EQ(El(e).pointsToAward, 20);
}

TEST_F(PoolObjectTest, TheSplashCyclesAndSlidesOffTheScreen) {
    struct Case {
        int count, from;
        std::vector<int> frames;  // recipe frames after each step
    };
    // With 20 entries the splash loops over 15 to 18 and leaves out the last one. With 10 it
    // climbs to 8 and stays there, and recipes of one or two entries stay at 0.
    const Case cases[] = {
        {20, 14, {15, 16, 17, 18, 15, 16}},
        {10, 6, {7, 8, 8, 8}},  // short: held on its second-to-last entry
        {2, 0, {0, 0}},
        {1, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> frames(static_cast<size_t>(c.count), kSplash);
        SetRecipe(ActorTables.ActorDefs[kEggActor], kEggSplashRecipe, frames);
        const int e = AddEgg(300, 100, 5);
        El(e).loopsCount = kEggSplashed;
        El(e).recipeFrame = static_cast<int16_t>(c.from);
        std::vector<int> seen;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Step(e);
            seen.push_back(El(e).recipeFrame);
        }
        EXPECT_EQ(seen, c.frames) << c.count;
    }
    // The actor still points into the loop's local vector, which is gone by now, so the fixture's
    // recipe must go back before the next step.
    SetRecipe(ActorTables.ActorDefs[kEggActor], kEggSplashRecipe, splash_);

    // It slides down faster and faster until it is below the screen.
    const int e = AddEgg(300, 100, 5);
    El(e).loopsCount = kEggSplashed;
    El(e).verticalSpeed = 25;
    Step(e);
    // Speed 25 moves the egg by 2 whole units, from 1000 to 1002, and then grows by one.
    EXPECT_EQ(El(e).y, 1002.0f);
    EXPECT_EQ(El(e).verticalSpeed, 26);
    const float bottom = 10.0f * static_cast<float>(LayerMaxY(200, 5));
    // One unit above the limit is enough, since a step at this speed moves by at least 2.
    El(e).y = bottom - 1.0f;
    Step(e);
    EXPECT_EQ(El(e).mode, 0);
    EXPECT_EQ(El(e).active, 0);
}

TEST_F(PoolObjectTest, ThePoolRegistersOnceAndTakesBackEggsWithoutTheirFrames) {
    const int first = AddEgg(300, 200, 50);
    const int second = AddEgg(300, 200, 50);
    El(first).mode = 0;
    EggState(first);
    EggState(second);
    // Both eggs were updated but only the one in use is counted. The pool start is the first egg
    // seen, although that one is idle.
    EXPECT_EQ(Flight.EggsInPlay, 1);
    EXPECT_EQ(Respawn.EggPoolStart, first);
    EXPECT_EQ(El(first).active, 0);  // not in use: untouched

    struct Case {
        const char* what;
        int phase, insRecipes;
    };
    // The recipe count controls what is missing: 0 leaves no splash recipe, and 1 keeps the splash
    // but leaves no break recipe.
    const Case cases[] = {
        {"splashed without a splash recipe", kEggSplashed, 0},
        {"broken without a break recipe", kEggBroken, 1},
        {"flying without FLY frames", kEggFlying, 2},
    };
    for (const Case& c : cases) {
        ActorDef& a = ActorTables.ActorDefs[kEggActor];
        a.InsRecipeCount = static_cast<int16_t>(c.insRecipes);
        const int e = AddEgg(300, 200, 50);
        // The FLY frames go missing in the flying row alone; the other rows keep 4, so their
        // recipe is the one thing lacking.
        a.FlyFrameCount = c.phase == kEggFlying ? 0 : 4;
        El(e).loopsCount = static_cast<int16_t>(c.phase);
        El(e).active = 1;
        Step(e);
        EXPECT_EQ(El(e).mode, 0) << c.what;
        EXPECT_EQ(El(e).active, 0) << c.what;
    }
}

TEST_F(PoolObjectTest, AThrownEggFliesTowardsTheScreenThroughTheElementUpdate) {
    const int e = AddEgg(300, 200, 40);
    El(e).mode = 0;
    // The first update must come before LaunchEgg, which needs a registered pool to take an idle
    // egg from.
    UpdateAllElements();  // the pool registers
    ASSERT_EQ(Respawn.EggPoolStart, e);
    LaunchEgg(300, 200, 40, false);
    ASSERT_EQ(El(e).mode, 1);
    int last = El(e).frameVariant;
    int steps = 0;
    // The limit of 1000 steps turns an egg that never arrives into a failed test instead of an
    // endless loop.
    while (El(e).mode == 1 && El(e).loopsCount == kEggFlying && steps < 1000) {
        StepClocks.GameTick += 1;
        UpdateAllElements();
        EXPECT_LE(El(e).frameVariant, last);
        last = El(e).frameVariant;
        ++steps;
    }
    EXPECT_LT(steps, 1000);
    EXPECT_TRUE(El(e).mode == 0 || El(e).loopsCount == kEggSplashed);
}

TEST_F(PoolObjectTest, ASpecialPlaysItsFramesOnceWhileDropping) {
    ActorDef& a = ActorTables.ActorDefs[kSpecialActor];
    a = ActorDef{};
    for (int k = 0; k < 5; ++k) a.FlyFrames[k] = static_cast<int16_t>(kFly + k);
    a.FlyFrameCount = 5;
    qftool::PutSceneElement(3, kSpecialActor, kFly, kActionSpecial, 40, 3000.0f, 1000.0f, 103,
                            kSide);
    Element& s = El(3);
    s.baseAnimationDelay = 1;
    s.mode = 0;
    s.active = 0;
    // An idle special registers its pool but is neither counted nor switched on.
    SpecialState(3);
    EXPECT_EQ(Flight.SpecialsInPlay, 1);
    EXPECT_EQ(Respawn.SpecialPoolStart, 3);
    EXPECT_EQ(s.active, 0);

    s.mode = 1;
    std::vector<int> frames;
    std::vector<float> ys;
    while (s.mode == 1 && frames.size() < 10) {
        SpecialState(3);
        frames.push_back(Shown(3));
        ys.push_back(s.y);
    }
    EXPECT_EQ(frames, (std::vector<int>{kFly, kFly + 1, kFly + 2, kFly + 3, kFly + 4}));
    // Each step drops it by 100 units, or 10 pixels: five frames take it from 1000 to 1500, and
    // the fifth step ends it.
    EXPECT_EQ(ys, (std::vector<float>{1100, 1200, 1300, 1400, 1500}));
    EXPECT_EQ(s.active, 0);

    // Near the bottom it ends before its frames do.
    s.mode = 1;
    s.sequenceNumber = 0;
    // At 8950 a single step is enough to end it, although four of its five frames have not been
    // shown.
    s.y = 8950.0f;
    SpecialState(3);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.active, 0);
}

}  // namespace
