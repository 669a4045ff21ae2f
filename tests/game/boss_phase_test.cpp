// The boss fight of level 10: its entry from the level-end test, the camera's travel, the
// arrival pause and the start of the boss stage; the boss key's saved state.
#include "game/boss_phase.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/combos.h"
#include "game/game_events.h"
#include "game/level_scripts.h"
#include "game/logic_step.h"
#include "game/step_clocks.h"
#include "level/level_layers.h"
#include "net/session.h"
#include "recipe_fixture.h"

namespace {

// The fixture puts the fight's global state at one known start: level 10 in play, one main layer
// and all kCount elements in kActionStay. Clearing the field leaves an element in that state where
// it is, so a test that wants one moved gives it a flying or falling state first.
class BossPhaseTest : public RecipeTest {
protected:
    void SetUp() override {
        RecipeTest::SetUp();
        Play.LevelNumber = 10;
        App.AppState = kStatePlaying;
        LevelObjectTables.TakeListCount = {1, 1};
        // The boss level's main layer: 2560 pixels wide, 16-pixel steps.
        LayerTables.LayerCount = 1;
        // Extents, factors and scroll positions are in tenths of a pixel: 25600 is 2560 pixels, a
        // factor of 160 is a step of 16 pixels, and the start at 10700 puts the view's left edge
        // at pixel 1070.
        LayerTables.LevelLayers[0].extentX = 25600;
        LayerTables.LevelLayers[0].extentY = 4800;
        LayerTables.LevelLayers[0].factorX = 160;
        LayerTables.LevelLayers[0].factorY = 160;
        LayerTables.LevelLayers[0].scrollX = 10700.0f;
        for (int i = 0; i < kCount; ++i) El(i).actionState = kActionStay;
    }
    static float MainScroll() { return LayerTables.LevelLayers[0].scrollX; }
    // Phase 2 to the camera's arrival, at most `limit` calls.
    static int TravelToTheBoss(int limit = 200) {
        // The limit turns an entry that never ends into a failed expectation instead of an endless
        // loop. A return value below the limit therefore means the phase itself changed.
        int calls = 0;
        while (BossPhase.BossPhase10 == BossPhaseEntry && calls < limit) {
            UpdateBossPhases();
            ++calls;
        }
        return calls;
    }
};

TEST_F(BossPhaseTest, TheLevelEndTestStartsThePhaseInBothModes) {
    struct Case {
        const char* name;
        int mode;
        int score;
        uint8_t levelOver;
    } cases[] = {
        {"classic, its target reached", 1, 6 * 3000, 0},
        {"arcade, the level over without a boss beaten", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlayRules();
        BossPhase.BossPhase10 = 0;
        StepClocks.WorldFrozen = 0;
        Play.GameMode = c.mode;
        // The classic case needs its score to meet the target exactly: the level points of 3000
        // times the 6 stored for level 10 give 18000, the same as 6 * 3000 in the table. The
        // arcade case scores 0 and gets in through LevelOver instead.
        PlayRules.LevelPoints = 3000;
        PlayRules.LevelKindTable[10] = 6;
        Scoring.Score = c.score;
        Combos.LevelOver = c.levelOver;
        PlayRules.BossDefeated = 0;
        // Statistics are pending and no panel is open, yet the statistics panel must not become
        // active: on level 10 the boss entry comes in place of the normal level end.
        PlayRules.StatsPending = 1;
        SetActivePanel(kPanelNone);
        El(1).actionState = kActionFly;
        El(1).y = 200.0f;
        RunLevelEndTest();
        EXPECT_EQ(BossPhase.BossPhase10, BossPhaseEntry);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
        EXPECT_FLOAT_EQ(El(1).y, -10000.0f) << "the field is cleared at once";
        EXPECT_NE(Panels.ActivePanel, kPanelStatistics);
    }
    Combos.LevelOver = 0;
    Scoring.Score = 0;
}

TEST_F(BossPhaseTest, TheEntryScrollsAndClearsOnEveryCallUntilTheCameraArrives) {
    // Each width has its own mark. From 10700 in steps of 160, 43 steps reach 17580, the first
    // position above 17550, and 37 steps reach 16620, the first above 16550.
    for (auto [width, mark] : {std::pair{640, 17550.0f}, std::pair{800, 16550.0f}}) {
        SCOPED_TRACE(width);
        Startup.ScreenWidth = width;
        LayerTables.LevelLayers[0].scrollX = 10700.0f;
        StartBossPhase();
        const float before = MainScroll();
        // StartBossPhase has already cleared the field once. Putting an element back in the air
        // afterwards shows that UpdateBossPhases clears again during the travel, so nothing can
        // drift into view while the camera moves.
        El(2).actionState = kActionFallDown;
        El(2).y = 300.0f;  // came back into the field
        UpdateBossPhases();
        EXPECT_FLOAT_EQ(MainScroll(), before + 160.0f);
        EXPECT_FLOAT_EQ(El(2).y, -10000.0f);
        EXPECT_EQ(BossPhase.BossPhase10, BossPhaseEntry);
        TravelToTheBoss();
        EXPECT_EQ(BossPhase.BossPhase10, BossPhaseArrived);
        // The two bounds together pin the stop to a single step: the scroll is past the mark now
        // and was not one step of 160 earlier. At a width of 640 that is 17580 and 17420 around
        // 17550.
        EXPECT_GT(MainScroll(), mark);
        EXPECT_LE(MainScroll() - 160.0f, mark);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
        // Arrived: the camera stays.
        const float arrived = MainScroll();
        UpdateBossPhases();
        EXPECT_FLOAT_EQ(MainScroll(), arrived);
        BossPhase.BossPhase10 = 0;
    }
}

TEST_F(BossPhaseTest, AfterSixtyCallsTheBossStageStartsWithItsOwnTargetsAndEggs) {
    // The boss (ENERGY third value 3) and two other OBJUP objects; element 5 plays already.
    for (int e : {3, 4, 6}) El(e).objUp = 1;
    Obj(3).energyThirdValue = 3;
    Obj(4).energyThirdValue = 1;
    El(5).flagBits = 4;
    // Index 0 of these pairs holds the value in force and index 1 the boss stage's. Starting the
    // stage copies the second over the first, so the egg limit in force goes from 20 to 7.
    LevelParams.eggLimit = {20, 7};
    LevelParams.eggSpeed = {5, 9};
    LevelParams.eggMinTime = {1.5f, 0.5f};
    LevelParams.waitStart = {30, 70};
    LevelParams.krgbUp = 4;
    // Both counters start away from their expected results, so the 12 and the 0 checked at the end
    // can come only from the start of the stage.
    PlayRules.ExtraTargets = 1;
    PlayRules.ExtraTargetsDown = 3;
    Respawn.KillerDeadline = 0;
    LevelParams.killerStartDelay = 30;

    StartBossPhase();
    // Setting the phase by hand skips the travel. The tick counter has to be zeroed with it,
    // because the pause is measured by that counter.
    BossPhase.BossPhase10 = BossPhaseArrived;
    BossPhase.BossPhaseTicks = 0;
    // Sixty calls bring the counter to 60 without ending the pause. The field stays frozen and the
    // first take list stays current until the 61st call finds the counter full and starts the
    // stage.
    for (int call = 1; call <= 60; ++call) UpdateBossPhases();
    EXPECT_EQ(BossPhase.BossPhase10, BossPhaseArrived);
    EXPECT_EQ(BossPhase.BossPhaseTicks, 60);
    EXPECT_EQ(CurrentTakeListIndex(), 0);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);

    UpdateBossPhases();
    EXPECT_EQ(BossPhase.BossPhase10, BossPhaseStage);
    EXPECT_EQ(CurrentTakeListIndex(), 1);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    EXPECT_EQ(El(3).flagBits & kFlagPlaysByItself, 0) << "the boss enters by its own recipes";
    EXPECT_EQ(El(4).flagBits, kFlagPlaysByItself);
    EXPECT_EQ(El(6).flagBits, kFlagPlaysByItself) << "OBJUP without a level object's 3";
    EXPECT_EQ(El(5).flagBits, 4) << "not OBJUP: untouched";
    EXPECT_EQ(LevelParams.eggLimit[0], 7);
    EXPECT_EQ(LevelParams.eggSpeed[0], 9);
    EXPECT_FLOAT_EQ(LevelParams.eggMinTime[0], 0.5f);
    EXPECT_EQ(LevelParams.waitStart[0], 70);
    EXPECT_EQ(PlayRules.ExtraTargets, 12);
    EXPECT_EQ(PlayRules.ExtraTargetsDown, 0);
    EXPECT_GT(Respawn.KillerDeadline, StepClocks.GameTick) << "the element timers start again";

    // The stage runs: nothing more happens here.
    UpdateBossPhases();
    EXPECT_EQ(BossPhase.BossPhase10, BossPhaseStage);
}

TEST_F(BossPhaseTest, ThePhasesWaitWhileTheGameIsNotPlayed) {
    struct Case {
        const char* name;
        int state;
        uint8_t menu;
        uint8_t paused;
        int level;
        uint8_t chooser = 0;
    } cases[] = {
        {"behind the boss key", kStateBossKey, 0, 0, 10},
        {"a menu open", kStatePlaying, 1, 0, 10},
        {"the player paused", kStatePlaying, 0, 1, 10},
        {"another level", kStatePlaying, 0, 0, 9},
        {"behind the weapon chooser", kStatePlaying, 0, 0, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both phases are set up one call short of a visible change: a running entry would scroll
        // from 17000 to 17160, and an arrival with 60 ticks counted would start the stage. A
        // condition that failed to hold the phases would show at once.
        for (int phase : {BossPhaseEntry, BossPhaseArrived}) {
            BossPhase.BossPhase10 = phase;
            BossPhase.BossPhaseTicks = 60;
            StepClocks.WorldFrozen = 1;
            LayerTables.LevelLayers[0].scrollX = 17000.0f;
            // Each case writes all five conditions, including those it leaves normal, so a block
            // set by one case cannot also hold the next.
            App.AppState = c.state;
            MenuCommands.MainMenuShown = c.menu;
            GameEvents.PlayerPaused[3] = c.paused;
            Play.LevelNumber = c.level;
            Panels.WeaponChooserOpen = c.chooser;
            UpdateBossPhases();
            EXPECT_EQ(BossPhase.BossPhase10, phase);
            EXPECT_EQ(BossPhase.BossPhaseTicks, 60);
            EXPECT_FLOAT_EQ(MainScroll(), 17000.0f);
            EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
        }
    }
    MenuCommands.MainMenuShown = 0;
    Panels.WeaponChooserOpen = 0;
}

// The weapon chooser closed by its key or left by taking a weapon: the field stays held while
// the camera travels to the boss and it arrives, and moves again once the boss stage runs.
TEST_F(BossPhaseTest, LeavingTheWeaponChooserDuringTheEntryKeepsTheFieldFrozen) {
    struct Route {
        const char* name;
        void (*leave)();
    } routes[] = {{"closed", CloseWeaponChooser}, {"a weapon taken", LeaveWeaponChooser}};
    for (const Route& r : routes) {
        // The boss stage is the counter-example: leaving the chooser there must release the field,
        // while in the two earlier phases the freeze belongs to the boss entry and outlives the
        // chooser.
        for (int phase : {BossPhaseEntry, BossPhaseArrived, BossPhaseStage}) {
            SCOPED_TRACE(std::string(r.name) + ", phase " + std::to_string(phase));
            BossPhase.BossPhase10 = phase;
            StepClocks.WorldFrozen = 1;
            Panels.WeaponChooserOpen = 1;
            r.leave();
            EXPECT_EQ(Panels.WeaponChooserOpen, 0);
            EXPECT_EQ(StepClocks.WorldFrozen.load(), phase == BossPhaseStage ? 0 : 1);
        }
    }
}

TEST_F(BossPhaseTest, UnpausingDuringTheEntryKeepsTheFieldFrozen) {
    for (int phase : {BossPhaseEntry, BossPhaseArrived, BossPhaseStage}) {
        SCOPED_TRACE(phase);
        BossPhase.BossPhase10 = phase;
        // The event's third value switches the pause of player 3 on with 1 and off with 0. Pausing
        // freezes in every phase tried; unpausing releases the freeze only once the stage runs.
        ApplyGameEvent(GameEvent{iChangePauseState, 3, 1, 0});
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
        ApplyGameEvent(GameEvent{iChangePauseState, 3, 0, 0});
        EXPECT_EQ(StepClocks.WorldFrozen.load(), phase == BossPhaseStage ? 0 : 1);
    }
    // Elsewhere the same phase value holds nothing.
    Play.LevelNumber = 9;
    BossPhase.BossPhase10 = BossPhaseEntry;
    ApplyGameEvent(GameEvent{iChangePauseState, 3, 0, 0});
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
}

TEST_F(BossPhaseTest, AMainLayerTooNarrowForTheEntryStillEndsIt) {
    // The mark for the entry lies beyond this layer's last camera position, so the arrival has to
    // come from the camera being unable to move. Without that second way out the field would stay
    // frozen for good.
    LayerTables.LevelLayers[0].extentX = 20000;  // the camera stops at 1359 pixels
    StartBossPhase();
    const int calls = TravelToTheBoss();
    EXPECT_EQ(BossPhase.BossPhase10, BossPhaseArrived);
    EXPECT_LT(calls, 200);
    // Sixty calls fill the arrival pause and one more starts the stage.
    for (int i = 0; i < 61; ++i) UpdateBossPhases();
    EXPECT_EQ(BossPhase.BossPhase10, BossPhaseStage);
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
}

TEST_F(BossPhaseTest, ClearingTheFieldMovesFlyersAndCartridgesOnly) {
    struct Case {
        // One row per element. A cartridge of -1 means none, and 0 is a valid cartridge: the same
        // kActionByShootOne stays put with -1 and is moved with 0. Flying, falling and escaping
        // elements move without one.
        int state;
        int cartridge;  // of the element's level object
        bool moved;
    } cases[kCount] = {
        {kActionNothing, -1, false},   {kActionFly, -1, true},   {kActionFallDown, -1, true},
        {kActionEscapeBack, -1, true}, {kActionStay, -1, false}, {kActionByShootOne, -1, false},
        {kActionByShootOne, 0, true},  {kActionEgg, 3, true},
    };
    for (int i = 0; i < kCount; ++i) {
        El(i).actionState = static_cast<int16_t>(cases[i].state);
        El(i).y = 250.0f;
        Obj(i).cartridge = static_cast<int16_t>(cases[i].cartridge);
    }
    ClearFieldForBoss();
    for (int i = 0; i < kCount; ++i)
        EXPECT_FLOAT_EQ(El(i).y, cases[i].moved ? -10000.0f : 250.0f) << "element " << i;
}

TEST_F(BossPhaseTest, TheNamedElementsAreLookedUpOnLevelTenAndClearedElsewhere) {
    const char* names[] = {"PALW3E", "JAJO", "MAMA", "PALW5PR", "MK0"};
    // The number in a name is one more than its index in the table: PALW3E at element 0 fills
    // GaugeElements[2], and PALW5PR at element 3 fills GaugeProgressElements[4]. A name no element
    // has gives -1, as for PALW1E.
    for (int i = 0; i < 5; ++i) std::snprintf(El(i).name, sizeof El(i).name, "%s", names[i]);
    FindBossLevelElements();
    EXPECT_EQ(BossPhase.GaugeElements[2], 0);
    EXPECT_EQ(BossPhase.GaugeElements[0], -1);
    EXPECT_EQ(BossPhase.JajoElement, 1);
    EXPECT_EQ(BossPhase.MamaElement, 2);
    EXPECT_EQ(BossPhase.GaugeProgressElements[4], 3);
    EXPECT_EQ(BossPhase.ShakerElement, 4);
    // A classic level's CLASSIC_OVER reads JAJO's index: it must not name level 10's element.
    Play.LevelNumber = 7;
    // The names are still in the element table, so it is the level number alone that turns the
    // results into -1, and indices from the earlier lookup must not survive.
    FindBossLevelElements();
    for (int g : BossPhase.GaugeElements) EXPECT_EQ(g, -1);
    for (int g : BossPhase.GaugeProgressElements) EXPECT_EQ(g, -1);
    EXPECT_EQ(BossPhase.JajoElement, -1);
    EXPECT_EQ(BossPhase.MamaElement, -1);
    EXPECT_EQ(BossPhase.ShakerElement, -1);
}

TEST_F(BossPhaseTest, TheBossKeyRestoresExactlyTheSavedStateAndFreeze) {
    struct Case {
        int state;
        uint8_t frozen;
    } cases[] = {{kStateMainMenu, 0}, {kStateMainMenu, 1}, {kStatePlaying, 0}, {kStatePlaying, 1}};
    // Both states are tried frozen and running. Leaving must put the saved freeze back rather than
    // just clear it: a world that was frozen before the boss key stays frozen after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.frozen);
        App.AppState = c.state;
        StepClocks.WorldFrozen = c.frozen;
        EnterBossKey();
        EXPECT_EQ(App.AppState, kStateBossKey);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
        EXPECT_EQ(BossPhase.SavedAppState, c.state);
        EXPECT_EQ(BossPhase.SavedWorldFrozen, c.frozen);
        LeaveBossKey();
        EXPECT_EQ(App.AppState, c.state);
        EXPECT_EQ(StepClocks.WorldFrozen.load(), c.frozen);
    }
}

}  // namespace
