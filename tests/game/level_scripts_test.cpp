// The level scripts inside the element update: the HUD meter objects, the shaker, the menu
// scene's prompt, the EXTRA sub-codes, CLASSIC_OVER and the JAJO rule, on recipe objects
// built in code.
#include "game/level_scripts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "common/popup_probe.h"
#include "frontend/game_hud.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/game_clock.h"
#include "game/gift_carriers.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/recipe_commands.h"
#include "game/render_frame.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "platform/window_proc.h"
#include "recipe_fixture.h"

namespace {

using Op = RecipeOp;

// Gives each test a small set of recipe objects that it builds, names and steps by hand. Some
// tests run a whole element update through Tick, others call UpdateHudMeterObject or
// RunExtraCommand directly, so that only the script's own change shows. State lives in globals,
// and what a test swaps or leaves open there it has to put back itself.
class LevelScriptTest : public RecipeTest {
protected:
    // Also called by hand at the top of each case in the table tests, so that a case starts from
    // the same globals as a test of its own. Anything a case needs must therefore be set after the
    // call.
    void SetUp() override {
        RecipeTest::SetUp();
        InitSnow();
        LevelFlow.LevelClockRunning = 1;
        Profile.SettingsBlock.difficulty = 1;
        // -1 marks a slot with no nest. Until a test fills the table, a count-down popup has only
        // the element's own sprite to rise from.
        ElementTables.ChIdxTable.fill(-1);
        ElementTables.ChNrTable.fill(-1);
    }
    // snprintf cuts a name that is too long for the field and still ends it with a zero, so the
    // scripts' name comparisons stay inside the array.
    static void Name(int e, const char* name) {
        std::snprintf(El(e).name, sizeof El(e).name, "%s", name);
    }
    // Element e runs `op` with arguments from entry 0 of its only recipe, once.
    static void RunCommand(int e, Op op, int a = 0, int b = 0, int c = 0, int entries = 6) {
        auto r = Build(e).recipe({1, 2, 3, 4, 5, 6});
        // Shortening the count makes the command's entry the last one of the recipe. With the
        // default 6 the command sits at entry 5; with 2 it sits at entry 1.
        Actor(e).InsCount[0] = static_cast<int16_t>(entries);
        El(e).recipeFrame = static_cast<int16_t>(entries - 1);
        r.entry(entries - 1).cmd(op, a, b, c);
        // With points still to award the object is armed and waits for a hit. Zero lets the recipe
        // step, and with it the command, run in this tick.
        El(e).pointsToAward = 0;
        Tick(e);
    }
};

// --- HUD meter objects ----------------------------------------------------------------------

TEST_F(LevelScriptTest, HudMeterObjectsByModeCodeAndMood) {
    // x, y and frame are the expected results. An x of 100 is the one the builder gives, so those
    // rows show that the update left x alone and only moved the object far below the screen.
    struct Case {
        const char* what;
        int mode, code, mood;
        uint8_t endHud;
        float x, y;
        int frame;
    };
    // Resting place on a 640 x 480 screen: x is 320 - 30 = 290 and y is 480 - 72 = 408.
    const float cx = 640 / 2 - 30, bottom = 480 - 72;
    const Case cases[] = {
        {"classic hides every one", 1, 852, 0, 0, 100.0f, 10002.0f, 0},
        {"the back at rest", 0, 851, 0, 0, cx, bottom, 0},
        {"the back shows the down frame", 0, 851, kMascotDown, 0, cx, bottom, 1},
        {"the back under the level-end HUD", 0, 851, 0, 1, 100.0f, 10502.0f, 0},
        {"the frame under the level-end HUD", 0, 852, 0, 1, cx, 10502.0f, 0},
        {"the meter hides once the mascot is down", 0, 853, kMascotDown, 0, 100.0f, 10502.0f, 0},
        {"the face at rest", 0, 854, 0, 0, cx, bottom, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Play.GameMode = c.mode;
        Combos.MascotMood = c.mood;
        HudData.LevelEndHudActive = c.endHud;
        Build(0).recipe({1, 2});
        El(0).flagBits = kFlagHudMeter;
        El(0).basePoints = static_cast<int16_t>(c.code);
        UpdateHudMeterObject(0);
        EXPECT_FLOAT_EQ(El(0).x, c.x);
        EXPECT_FLOAT_EQ(El(0).y, c.y);
        EXPECT_EQ(El(0).recipeFrame, c.frame);
        // Checked in arcade mode only: the classic row just moves the object out of view, and the
        // test asks nothing of its parallax.
        if (c.mode == 0) {
            EXPECT_EQ(Sprites.SpriteTable[0]->parallax, 0);
        }
    }
}

// The first update of codes 853 and 854 records which elements are the meter and the face. The
// same first update brings the meter straight to its value; a later change of power must not make
// it jump again.
TEST_F(LevelScriptTest, TheMeterAndFaceAreFoundAndTheMeterSettlesAtOnce) {
    Combos.FrankPowerStart = 100;
    Combos.FrankPower = 50;  // half the power lost: the meter reads 45
    Build(0).recipe({1, 2});
    Build(1).recipe({1, 2});
    El(0).basePoints = 853;
    El(1).basePoints = 854;
    UpdateHudMeterObject(0);
    UpdateHudMeterObject(1);
    EXPECT_EQ(Combos.MascotMeterElement, 0);
    EXPECT_EQ(Combos.MascotFaceElement, 1);
    const int settled = El(0).recipeFrame;
    EXPECT_GT(settled, 30) << "brought to the power lost at once";
    // All the power is back, so a meter that settled on every call would leave its frame here.
    Combos.FrankPower = 100;
    UpdateHudMeterObject(0);
    EXPECT_EQ(El(0).recipeFrame, settled) << "settled only when first seen";
}

// The drop grows with the square of the sink counter: counter² / 20 pixels. Once the object is out
// of view, each update counts one sink step, and the level ends on the update after the tenth.
TEST_F(LevelScriptTest, TheDownMascotSinksThenTheLevelEndsWithOneTimeUpPanel) {
    Build(0).recipe({1, 2});
    El(0).basePoints = 852;
    Combos.MascotMood = kMascotDown;
    // 10 * 10 / 20 = 5 pixels, so y is 408 + 5 = 413. That is still in view, which is why no sink
    // step is counted yet.
    Combos.MascotSinkCounter = 10;
    UpdateHudMeterObject(0);
    EXPECT_FLOAT_EQ(El(0).y, 480 - 72 + 100 / 20);
    EXPECT_EQ(LevelScripts.MeterSinkSteps, 0);

    Combos.MascotSinkCounter = 200;  // 2000 pixels down: out of view
    for (int k = 0; k < 10; ++k) UpdateHudMeterObject(0);
    EXPECT_EQ(LevelScripts.MeterSinkSteps, 10);
    EXPECT_EQ(PlayRules.LevelTimeUp, 0) << "ten level-end HUD steps first";
    EXPECT_EQ(HudData.mode, 3);
    // The eleventh update out of view: the count is already at ten, so this one sets the time-up
    // flag and opens the panel.
    UpdateHudMeterObject(0);
    EXPECT_EQ(PlayRules.LevelTimeUp, 1);
    EXPECT_EQ(Panels.TimeUpPanelShown, 1);
    const uint64_t deadline = Panels.TimeUpPanelDeadline;
    // Moves the clock on, so that a deadline taken afresh by a second opening would differ from
    // the one saved above.
    StepClocks.UiTick += 5;
    UpdateHudMeterObject(0);
    EXPECT_EQ(Panels.TimeUpPanelDeadline, deadline) << "opened once";
    // The level end opened a panel and may have moved the application state; both are global, so
    // they are cleared for the tests that follow.
    App.AppState = 0;
    Panels.ActivePanel = 0;
}

// --- Shaker, menu scene ----------------------------------------------------------------------

TEST_F(LevelScriptTest, TheShakerWobblesAboveSequenceFourAndSequenceTenResetsIt) {
    // Eleven recipes make the sequence numbers 0 to 10 all valid, since the test goes up to 10.
    auto a = Build(0);
    for (int r = 0; r < 11; ++r) a.recipe({1});
    Name(0, "MK0");
    El(0).pointsToAward = 20;  // armed: the wobble runs before the armed test
    El(0).sequenceNumber = 4;
    Tick(0);
    EXPECT_FLOAT_EQ(El(0).x, 100.0f);
    EXPECT_EQ(LevelScripts.ShakePhase, 0);
    El(0).sequenceNumber = 5;
    // The phase indexes the sine table directly for y and doubled for x, hence entries 30 and 60.
    // Each wobble then moves the phase on by 3, from 30 to 33. The offsets are added to the built
    // position of 100, 200.
    LevelScripts.ShakePhase = 30;
    Tick(0);
    EXPECT_FLOAT_EQ(El(0).x, 100.0f + static_cast<float>(SceneEffects.SineTable[60]) / 40.0f);
    EXPECT_FLOAT_EQ(El(0).y, 200.0f + static_cast<float>(SceneEffects.SineTable[30]) / 10.0f);
    EXPECT_EQ(LevelScripts.ShakePhase, 33);
    // The reset comes before the step: 33 goes to 0, then 0 + 3 = 3. The other order would leave
    // 0.
    El(0).sequenceNumber = 10;
    Tick(0);
    EXPECT_EQ(LevelScripts.ShakePhase, 3) << "reset, then one step";
    // The sequence number is still 10, so an element wrongly taken for the shaker would change the
    // phase.
    Name(0, "MK1");
    Tick(0);
    EXPECT_EQ(LevelScripts.ShakePhase, 3) << "only the element MK0";
}

TEST_F(LevelScriptTest, TheMenuSceneShowsTheCloseUpAndTheStartPromptStartsOneGame) {
    // The scripts for FRANK depend on the level number as well as the name, so the menu scene's
    // number has to be in place before the first tick.
    Play.LevelNumber = kMenuSceneLevel;
    auto a = Build(0);
    for (int r = 0; r < 3; ++r) a.recipe({1, 2});
    Build(1).recipe({1, 2});
    Name(0, "FRANK");
    El(0).flagBits = kFlagPlaysByItself;
    El(0).sequenceNumber = 2;
    Tick(0);
    EXPECT_EQ(Rendering.MenuSceneCloseUp, 1);
    // The close-up follows the sequence number in both directions: 2 sets it, and leaving 2 clears
    // it on the next update.
    El(0).sequenceNumber = 1;
    Tick(0);
    EXPECT_EQ(Rendering.MenuSceneCloseUp, 0);

    // The asset loader is a replaceable call. It is swapped for an empty one because starting a
    // game would load files, and the saved pointer goes back at the end of the test.
    auto* assets = LoadGameplayAssetsCall;
    LoadGameplayAssetsCall = [] {};
    Profile.SettingsBlock.musicMode = 2;  // no music files here
    // Stays held for the rest of the test, so from here on only the prompt decides whether a tick
    // starts a game.
    MainWindow.LeftButtonHeld = 1;
    const int frame = El(0).recipeFrame;
    Tick(0);
    EXPECT_EQ(El(0).recipeFrame, frame + 1) << "no prompt yet: the click does nothing";
    EXPECT_NE(App.AppState, kStateFading);

    ArmIntroStartPrompt();
    Tick(0);
    EXPECT_EQ(El(0).recipeFrame, frame + 1) << "the update ended at the prompt";
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_STREQ(LevelFlow.LevelNameBuffer, "LEVEL05");
    const int step = LevelFlow.FadeStep;
    // A step the start of a fade would not give by itself: if the held button started another
    // game, the fade would begin again and this value would be lost.
    LevelFlow.FadeStep = step + 3;
    Play.LevelNumber = kMenuSceneLevel;  // the scene still runs while the fade goes on
    Tick(0);
    EXPECT_EQ(LevelFlow.FadeStep, step + 3) << "one new game per fade";
    LoadGameplayAssetsCall = assets;
}

// --- EXTRA sub-codes ----------------------------------------------------------------------

TEST_F(LevelScriptTest, TheCountDownPaysUpToTheNextThousand) {
    // Each step pays the largest of 100, 50, 10 and so on that still fits. From 12340 the gap is
    // 660, paid as six times 100, then 50, then 10. A score already on a thousand, such as 13000,
    // counts up to the next one and pays the full 1000.
    struct Case {
        int start;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {12340, {100, 100, 100, 100, 100, 100, 50, 10}},
        {13000, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
        {12997, {}},  // below 5 from the thousand: an award cannot meet it
    };
    for (const Case& c : cases) {
        for (const int k : {9, 19}) {
            SCOPED_TRACE(testing::Message() << c.start << " EXTRA " << k);
            SetUp();
            Scoring.Score = c.start;
            // Doubled awards would overshoot the thousand, so the count-down has to switch
            // doubling off. The flag is set here to see it cleared, even in the case that pays
            // nothing.
            Scoring.DoublePointsActive = 1;
            Build(0).recipe({1, 2, 3, 4, 5, 6}).entry(4).cmd(Op::EXTRA, k);
            El(0).recipeFrame = 4;
            El(0).pointsToAward = 0;
            std::vector<int> paid;
            // The count-down repeats by going back three entries, and the step adds one: 4 - 3 + 1
            // = 2. Any other position or sequence means it has finished. The limit of 20 stops a
            // count that never ends.
            for (int n = 0; n < 20 && El(0).recipeFrame == 4 && El(0).sequenceNumber == 0; ++n) {
                const int before = Scoring.Score;
                Tick(0);
                // The tick that ends the count pays nothing, so it adds no step to the list.
                if (Scoring.Score != before) paid.push_back(Scoring.Score - before);
                if (El(0).recipeFrame == 2) El(0).recipeFrame = 4;  // the two entries between
            }
            EXPECT_EQ(paid, c.steps);
            EXPECT_EQ(Scoring.DoublePointsActive, 0);
            // The case with no steps stays at 12997, so it never reaches a multiple of 1000.
            if (!c.steps.empty()) {
                EXPECT_EQ(Scoring.Score % 1000, 0);
            }
        }
    }
}

TEST_F(LevelScriptTest, ACountDownOnAScoreOffTheFiveStepEnds) {
    // The gap to 13000 is 657: six times 100 leaves 57, then 50 leaves 7, then 5 leaves 2. No
    // award is small enough for 2, so the count has to give up there and not repeat for ever.
    Scoring.Score = 12343;  // a negative award left it off the multiples of 5
    Build(0).recipe({1, 2, 3, 4, 5, 6}).entry(3).cmd(Op::EXTRA, 19);
    El(0).recipeFrame = 3;
    El(0).pointsToAward = 0;
    for (int n = 0; n < 200 && El(0).sequenceNumber == 0 && El(0).pointsToAward == 0; ++n) {
        Tick(0);
        // 3 - 3 + 1 = 1 is the repeat position; the test skips the entries between by putting the
        // command's entry back.
        if (El(0).recipeFrame == 1) El(0).recipeFrame = 3;
    }
    EXPECT_EQ(Scoring.Score, 12998) << "5 at 7 short, then 2 short: it ends";
    EXPECT_NE(El(0).recipeFrame, 1) << "the step no longer repeats";
}

TEST_F(LevelScriptTest, TheCountDownPopupRisesFromANestInViewOrFromItsOwnSprite) {
    // The gap to 1000 is 900, so the first award, and with it the popup's points, is 100.
    Scoring.Score = 100;
    RunCommand(0, Op::EXTRA, 9);
    EXPECT_EQ(popups::Last().points, 100) << "no nest: from its own sprite";
    for (int i = 0; i < 3; ++i) {
        ElementTables.ChIdxTable[i] = static_cast<int16_t>(i + 1);
        // Only the middle of three nests is on the 640-pixel screen. Its popup is expected 30 to
        // the right of the sprite, at 330.
        Sprites.SpriteTable[i + 1]->screenX = i == 1 ? 300 : 2000;
        Sprites.SpriteTable[i + 1]->screenY = 200;
    }
    // Repeated so that a choice falling on one of the two nests out of view would show in at least
    // one of the runs.
    for (int n = 0; n < 5; ++n) {
        RunCommand(0, Op::EXTRA, 9);
        EXPECT_EQ(popups::Last().x, 330) << "the only nest in view";
    }
}

TEST_F(LevelScriptTest, ExtraSubCodesAsATable) {
    // Each setup runs after a fresh SetUp and before element 0 gets its recipe with EXTRA k; check
    // runs after one tick.
    struct Case {
        const char* what;
        std::function<void()> setup;
        int k;
        std::function<void()> check;
    };
    // A sequence number of 0 marks the element as idle, which is what the sub-codes look for. The
    // recipe count must be higher than any sequence number the sub-code may assign.
    auto named = [](int e, const char* name, int recipes) {
        auto a = Build(e);
        for (int r = 0; r < recipes; ++r) a.recipe({1, 2});
        Name(e, name);
        El(e).sequenceNumber = 0;
    };
    const Case cases[] = {
        {"2 outside BY_SHOOT_BY_STEP does nothing", [] {}, 2,
         [] {
             EXPECT_EQ(LevelScripts.BossTransition, 0);
             EXPECT_EQ(El(0).actionState, kActionByShootOne);
         }},
        {"10 with HEN 3: PIPE1A gets recipe 3",
         [&] {
             named(1, "PIPE1A", 14);
             // A second idle pipe of the same group shows that only the first one found is
             // started.
             named(2, "PIPE1B", 14);
             Obj(0).hen = 3;
         },
         10,
         [] {
             EXPECT_EQ(El(1).sequenceNumber, 3);
             EXPECT_EQ(El(2).sequenceNumber, 0);
         }},
        {"10 with HEN 9: group 2, recipe 4, the first still at 0",
         [&] {
             named(1, "PIPE2A", 14);
             named(2, "PIPE2B", 14);
             named(3, "PIPE2C", 14);
             // The first pipe is busy, so the search moves on to the second and leaves the third
             // alone.
             El(1).sequenceNumber = 2;
             Obj(0).hen = 9;
         },
         10,
         [] {
             EXPECT_EQ(El(2).sequenceNumber, 4);
             EXPECT_EQ(El(3).sequenceNumber, 0);
         }},
        {"10 with HEN 24: group 4, recipe 1; all busy: the third",
         [&] {
             named(1, "PIPE4A", 14);
             named(2, "PIPE4B", 14);
             named(3, "PIPE4C", 14);
             // With no idle pipe in the group, the last one tried is started over whatever it was
             // doing: the third goes from 5 to 1.
             El(1).sequenceNumber = El(2).sequenceNumber = El(3).sequenceNumber = 5;
             Obj(0).hen = 24;
         },
         10,
         [] {
             EXPECT_EQ(El(1).sequenceNumber, 5);
             EXPECT_EQ(El(3).sequenceNumber, 1);
         }},
        {"10 with HEN 15: recipe 3 of group 3",
         [&] {
             named(1, "PIPE3A", 14);
             Obj(0).hen = 15;
         },
         10, [] { EXPECT_EQ(El(1).sequenceNumber, 3); }},
        {"10 with HEN 25 does nothing",
         [&] {
             named(1, "PIPE5A", 14);
             // One past the highest HEN number used above. An idle pipe stands ready, so its
             // unchanged sequence shows that the number itself is refused.
             Obj(0).hen = 25;
         },
         10, [] { EXPECT_EQ(El(1).sequenceNumber, 0); }},
        {"10 with its pipes missing", [&] { Obj(0).hen = 1; }, 10, [] {}},
        {"13: the first of EGG_HHA..C at 0",
         [&] {
             named(1, "EGG_HHA", 2);
             named(2, "EGG_HHB", 2);
             named(3, "EGG_HHC", 2);
             // The first two are busy, so the third must be the one that is started.
             El(1).sequenceNumber = El(2).sequenceNumber = 1;
         },
         13, [] { EXPECT_EQ(El(3).sequenceNumber, 1); }},
        {"15 in a network game takes A first",
         [&] {
             Play.SinglePlayerFlag = 0;
             named(1, "EGG_HH3A", 2);
             named(2, "EGG_HH3B", 2);
         },
         15,
         [] {
             EXPECT_EQ(El(1).sequenceNumber, 1);
             EXPECT_EQ(El(2).sequenceNumber, 0);
         }},
        {"21 checks the combos", [] {}, 21, [] {}},
        {"24 does nothing", [] {}, 24, [] {}},
        {"a sub-code outside the table", [] {}, 99, [] {}},
        {"a negative sub-code", [] {}, -3, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setup();
        const int pos = El(0).recipeFrame;
        Build(0).recipe({1, 2}).entry(0).cmd(Op::EXTRA, c.k);
        El(0).pointsToAward = 0;
        Tick(0);
        c.check();
        // Holds for every row, including sub-codes with no action or outside the table: EXTRA must
        // not stop the recipe from moving on by one entry.
        EXPECT_EQ(El(0).recipeFrame, pos + 1);
    }
}

// The starting entry follows the game tick modulo the ring's 60 entries, so tick 120 gives entry
// 0. A flag already set there sends the search to lower entries, and below 0 it goes on from 59.
TEST_F(LevelScriptTest, TheRingsSetTheFirstClearFlagCountingBack) {
    Build(0).recipe({1, 2}).entry(0).cmd(Op::EXTRA, 11);
    StepClocks.GameTick = 121;  // position 2 after the tick
    LevelScripts.ExtraRing11[2] = 1;
    RunExtraCommand(0, 11, 0, 0);
    StepClocks.GameTick = 122;
    RunExtraCommand(0, 11, 0, 0);
    EXPECT_EQ(LevelScripts.ExtraRing11[1], 1) << "2 was set: one back";
    StepClocks.GameTick = 120;
    RunExtraCommand(0, 11, 0, 0);
    EXPECT_EQ(LevelScripts.ExtraRing11[0], 1);
    RunExtraCommand(0, 11, 0, 0);
    EXPECT_EQ(LevelScripts.ExtraRing11[59], 1) << "wraps round";
    EXPECT_EQ(LevelScripts.ExtraRing12[0], 0) << "a ring of its own";
    // With no clear flag left, the search has to stop after one turn of the ring; otherwise this
    // call would never return.
    LevelScripts.ExtraRing12.fill(1);
    RunExtraCommand(0, 12, 0, 0);  // full: sets nothing and ends
    for (uint8_t f : LevelScripts.ExtraRing12) EXPECT_EQ(f, 1);
}

TEST_F(LevelScriptTest, TheMotherHenChoosesToHealAndHeals) {
    // par holds the parameters a to e in order. Below a, a heal is chosen by b; below d it is
    // always chosen. c is the usual amount healed and e the amount below d: 10 + 30 = 40, but 40 +
    // 5 = 45. Choosing the heal moves the object on by two recipes and the hen to 14; otherwise
    // the object moves on by one.
    struct Case {
        const char* what;
        int energy, maximum;
        uint8_t single;
        int mode;
        std::array<int, 5> par;
        int seq, henSeq, henEnergy;  // after EXTRA 22, then after EXTRA 23
    };
    const Case cases[] = {
        {"the first call always goes to the heal", 90, 100, 1, 0, {50, 1, 5, 20, 30}, 3, 14, 95},
        {"healthy: the next recipe", 90, 100, 1, 1, {50, 1, 5, 20, 30}, 2, 0, 95},
        {"below d: always, by e", 10, 100, 1, 1, {50, 1000, 5, 20, 30}, 3, 14, 40},
        {"below a with b 1: at random, and always", 40, 100, 1, 1, {50, 1, 5, 20, 30}, 3, 14, 45},
        {"below a with b 0: never at random", 40, 100, 1, 1, {50, 0, 5, 20, 30}, 2, 0, 45},
        {"below a in a network game: every b-th call", 40, 100, 0, 1, {50, 2, 5, 20, 30}, 2, 0, 45},
        {"healing stops at the maximum", 98, 100, 1, 1, {50, 1, 5, 20, 30}, 2, 0, 100},
        {"no maximum: nothing", 5, 0, 1, 0, {50, 1, 5, 20, 30}, 1, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Play.SinglePlayerFlag = c.single;
        LevelParams.mamaPar = c.par;
        auto hen = Build(1);
        // Fifteen recipes, because the heal puts the hen on sequence 14.
        for (int r = 0; r < 15; ++r) hen.recipe({1, 2});
        Name(1, "MAMA");
        El(1).energy = static_cast<int16_t>(c.energy);
        El(1).energyMaximum = static_cast<int16_t>(c.maximum);
        auto a = Build(0);
        for (int r = 0; r < 4; ++r) a.recipe({1, 2});
        El(0).sequenceNumber = 1;
        // 0 means the choice has not been made before, and that first call goes to the heal
        // whatever the energy is.
        El(0).mode = static_cast<int16_t>(c.mode);
        RunExtraCommand(0, 22, 0, 0);
        EXPECT_EQ(El(0).sequenceNumber, c.seq);
        EXPECT_EQ(El(1).sequenceNumber, c.henSeq);
        // EXTRA 23 heals whether or not EXTRA 22 chose to: in the healthy row the hen keeps
        // sequence 0 and still goes from 90 to 95. The sum is held at the maximum, so 98 + 5 gives
        // 100.
        RunExtraCommand(0, 23, 0, 0);
        EXPECT_EQ(El(1).energy, c.henEnergy);
    }
    // The network game's count: the second call heals.
    SetUp();
    Play.SinglePlayerFlag = 0;
    // With b at 2 every second call heals. The sequence goes 0, then 1, then 3 on the heal, then
    // 4, so the object needs recipes up to that number.
    LevelParams.mamaPar = {50, 2, 5, 20, 30};
    auto hen = Build(1);
    for (int r = 0; r < 15; ++r) hen.recipe({1, 2});
    Name(1, "MAMA");
    El(1).energy = 40;
    El(1).energyMaximum = 100;
    auto a = Build(0);
    for (int r = 0; r < 6; ++r) a.recipe({1, 2});
    El(0).mode = 1;
    RunExtraCommand(0, 22, 0, 0);
    EXPECT_EQ(El(0).sequenceNumber, 1);
    RunExtraCommand(0, 22, 0, 0);
    EXPECT_EQ(El(0).sequenceNumber, 3);
    RunExtraCommand(0, 22, 0, 0);  // a mother hen missing would be skipped; she is here
    EXPECT_EQ(El(0).sequenceNumber, 4);
}

// --- CLASSIC_OVER ---------------------------------------------------------------------------

TEST_F(LevelScriptTest, ClassicOverPaysTheTimeBonusInTensFivesAndOnes) {
    // Each tick takes 10 seconds off the clock while it can, then 5, then 1: 27, 17, 7, 2, 1, 0.
    // The pay is the seconds taken times the rate, so at 35 a second it is 350, 350, 175, 35, 35.
    struct Case {
        int difficulty, perSecond;
    };
    for (const Case c : {Case{0, 10}, Case{1, 20}, Case{2, 35}}) {
        SCOPED_TRACE(c.difficulty);
        SetUp();
        Play.GameMode = 1;
        Profile.SettingsBlock.difficulty = c.difficulty;
        LevelFlow.LevelClock = 27;
        PlayRules.LevelTargetReached = 1;  // the bonus is paid past the target all the same
        Combos.AlarmPlaying = 1;
        Name(2, "JAJO");
        // The popup is expected 90 to the right of this sprite, at 390, which tells it apart from
        // one that rises from element 0.
        Sprites.SpriteTable[2]->screenX = 300;
        Sprites.SpriteTable[2]->screenY = 120;
        Build(0).recipe({1, 2, 3, 4, 5, 6}).entry(5).cmd(Op::CLASSIC_OVER);
        El(0).recipeFrame = 5;
        El(0).pointsToAward = 0;
        std::vector<int> clocks, paid;
        for (int n = 0; n < 10 && LevelFlow.LevelClock.load() > 0; ++n) {
            const int before = Scoring.Score;
            Tick(0);
            EXPECT_EQ(El(0).recipeFrame, 1) << "back five, then + 1";
            // Stands in for the recipe entries that would lead back to the command.
            El(0).recipeFrame = 5;
            clocks.push_back(LevelFlow.LevelClock.load());
            paid.push_back(Scoring.Score - before);
        }
        EXPECT_EQ(clocks, (std::vector<int>{17, 7, 2, 1, 0}));
        const int s = c.perSecond;
        EXPECT_EQ(paid, (std::vector<int>{10 * s, 10 * s, 5 * s, s, s}));
        EXPECT_EQ(PlayRules.LevelTargetReached, 1) << "restored";
        // The level clock is stopped while the bonus is paid, so that only the command takes
        // seconds off it. The end branch starts it again and releases the level-end lock.
        EXPECT_EQ(LevelFlow.LevelClockRunning.load(), 0);
        EXPECT_EQ(Panels.LevelEndLock, 1);
        EXPECT_EQ(Combos.AlarmPlaying, 0);
        EXPECT_EQ(popups::Last().x, 390) << "from JAJO";

        // Set so that the end branch has something to clear.
        El(0).flagBits = kFlagPlaysByItself;
        Tick(0);  // the clock has run out: the end branch
        EXPECT_EQ(LevelScripts.ClassicOverSeen, 1);
        EXPECT_EQ(El(0).flagBits, 0);
        EXPECT_EQ(El(0).destroyable, 0);
        EXPECT_EQ(LevelFlow.LevelClockRunning.load(), 1);
        EXPECT_EQ(Panels.LevelEndLock, 0);
    }
}

TEST_F(LevelScriptTest, ClassicOverInArcadeOpensTheIntermissionResults) {
    Play.GameMode = 0;
    LevelFlow.LevelClock = 50;
    ResetPanelsState();
    // A pause banner is left in transition on purpose; the results must replace it rather than
    // wait behind it.
    ScreenBanner::Run(BannerShow(kBannerPause));
    ASSERT_NE(Banner.transition, 0);
    RunCommand(0, Op::CLASSIC_OVER);
    // The banner is made again: the pause banner is gone, the results fly in, and play goes
    // on after them.
    EXPECT_EQ(Panels.LevelResultsShown, 1);
    EXPECT_EQ(Panels.ContinueAfterResults, 1);
    EXPECT_EQ(Panels.ActivePanel, kPanelLevelResults);
    EXPECT_EQ(Banner.type, kBannerLevelResults);
    EXPECT_EQ(Banner.transition, kInputShow);
    ResetPanelsState();
    // In arcade mode none of the classic work may happen: the clock keeps its 50 seconds and
    // nothing is paid.
    EXPECT_EQ(LevelScripts.ClassicOverSeen, 0);
    EXPECT_EQ(LevelFlow.LevelClock.load(), 50);
    EXPECT_EQ(Scoring.Score, 0);
}

// The jump back needs at least five entries before the command. Without them the bonus is still
// paid, taking the clock from 30 to 20, and the position must stay inside the recipe.
TEST_F(LevelScriptTest, ClassicOverNearTheRecipeStartHoldsItsPosition) {
    Play.GameMode = 1;
    LevelFlow.LevelClock = 30;
    RunCommand(0, Op::CLASSIC_OVER, 0, 0, 0, 2);  // entry 1: back five would read entry -3
    EXPECT_EQ(El(0).recipeFrame, 0);
    EXPECT_EQ(LevelFlow.LevelClock.load(), 20);
}

// --- BY_SHOOT_BY_STEP: the JAJO rule and the boss transition ----------------------------------

TEST_F(LevelScriptTest, AHitJajoStartsItsFieldAndIsArmedAgain) {
    Build(0).recipe({1, 2, 3});
    // The field needs a second recipe, because the hit moves it to sequence 1.
    Build(1).recipe({1}).recipe({1, 2});
    Name(0, "JAJO");
    Name(1, "JAJOFIELD");
    El(0).actionState = kActionByShootByStep;
    El(0).flagBits = 4;
    El(0).basePoints = 40;
    El(0).pointsToAward = 0;
    // A position other than 0, so that the restart of the field can be seen.
    El(1).recipeFrame = 1;
    Tick(0);
    EXPECT_EQ(El(1).sequenceNumber, 1);
    EXPECT_EQ(El(1).recipeFrame, 0);
    EXPECT_EQ(El(0).pointsToAward, 40);
    EXPECT_EQ(El(0).recipeFrame, 0) << "nothing else ran";

    // A second hit while the field is already on sequence 1. Restarting it here would put the
    // position back to 0 and cut the running field short.
    El(0).pointsToAward = 0;
    El(1).recipeFrame = 1;
    Tick(0);
    EXPECT_EQ(El(1).recipeFrame, 1) << "the field runs once from 0";

    El(0).flagBits = 0;  // without FLAG 4 the step runs
    El(0).pointsToAward = 0;
    Tick(0);
    EXPECT_EQ(El(0).recipeFrame, 1);
}

// The same sub-code does nothing on an object in another action state, as the first row of the
// sub-code table shows. Here the object starts in BY_SHOOT_BY_STEP, and the change of state, the
// cleared destroyable and the added flag must all come from one tick.
TEST_F(LevelScriptTest, ExtraTwoTurnsTheMotherHenIntoABoss) {
    Build(0).recipe({1, 2, 3}).entry(0).cmd(Op::EXTRA, 2);
    Build(1).recipe({1});
    Name(0, "MAMA");
    El(0).actionState = kActionByShootByStep;
    El(0).pointsToAward = 0;
    Tick(0);
    EXPECT_EQ(El(0).actionState, kActionByShootOne);
    EXPECT_EQ(El(0).destroyable, 0);
    EXPECT_EQ(LevelScripts.BossTransition, 1);
    EXPECT_TRUE(El(0).flagBits & kFlagPlaysByItself);
}

TEST_F(LevelScriptTest, LevelStartResetsTheScriptsButNotTheSavedSeconds) {
    // Every field gets a value other than its reset value first, so a field the reset forgets
    // shows up in the sums below.
    LevelScripts.MeterSinkSteps = 4;
    LevelScripts.ShakePhase = 9;
    LevelScripts.BonusStep = 50;
    LevelScripts.BossTransition = LevelScripts.IntroStartPrompt = LevelScripts.ClassicOverSeen = 1;
    LevelScripts.ExtraRing11[3] = LevelScripts.ExtraRing12[4] = 1;
    GiftCarriers.ChimneyBusy[2] = GiftCarriers.GiftDue[1] = 1;
    GiftCarriers.CarrierChimney = {3, 4};
    LevelScripts.SavedSecondsPlayed = 77;
    LevelScripts.BonusLevelEnding = 1;
    ResetLevelScriptState();
    EXPECT_EQ(LevelScripts.MeterSinkSteps + LevelScripts.ShakePhase + LevelScripts.BonusStep, 0);
    EXPECT_EQ(
        LevelScripts.BossTransition + LevelScripts.IntroStartPrompt + LevelScripts.ClassicOverSeen,
        0);
    EXPECT_EQ(LevelScripts.ExtraRing11[3] + LevelScripts.ExtraRing12[4] +
                  GiftCarriers.ChimneyBusy[2] + GiftCarriers.GiftDue[1],
              0);
    // Chimney numbers reset to -1 rather than 0, since 0 is a valid index.
    EXPECT_EQ(GiftCarriers.CarrierChimney[0], -1);
    EXPECT_EQ(GiftCarriers.CarrierLastChimney[1], -1);
    EXPECT_EQ(LevelScripts.SavedSecondsPlayed, 77);
    EXPECT_EQ(LevelScripts.BonusLevelEnding, 1);
    // The reset leaves these two alone by rule, so the test clears them itself to keep them from
    // reaching later tests.
    LevelScripts.SavedSecondsPlayed = 0;
    LevelScripts.BonusLevelEnding = 0;
}

}  // namespace
