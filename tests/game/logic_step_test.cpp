/*
 * Runs the logic call, GameLogicFrame, on globals set by hand and checks what it leaves in them:
 * clocks, app state, queued events and window flags. A test sets the state, the timer or the keys,
 * makes one or more calls and reads the result. Keys reach the call through LogicInput, which the
 * fixture points at two sets of key codes. The globals outlive a test, so the fixture resets them
 * before and after, and a test that loops over cases has to reset or repair them between cases.
 * The catch-up decision and the clock restart are tested directly, without a logic call.
 */
#include "game/logic_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/fire_input.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/level_flow.h"
#include "game/scene_draw.h"
#include "game/step_clocks.h"
#include "graphics/frame_pacing.h"
#include "level/level_loader.h"
#include "logic_call_fixture.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "sys/window.h"

namespace {

// Key codes that the scripted input reports as held or as pressed. A code stays reported until a
// test takes it out, so one entry in g_pressed counts on each following call too.
std::set<int> g_held;
std::set<int> g_pressed;

// The callbacks look the code up in the sets each time they are asked, so a test changes the keys
// between calls without installing the input again. A code in the set reads 0x80, another code 0.
LogicStepInput ScriptedKeys() {
    return LogicStepInput{
        [](int code) -> uint8_t { return g_held.count(code) ? 0x80 : 0; },
        [](int code) -> uint8_t { return g_pressed.count(code) ? 0x80 : 0; },
        [] {},
    };
}

// The quit's fade ended: the quit confirmed and the window asked to close.
void ExpectTheCloseAsked() {
    EXPECT_EQ(MainWindow.QuitConfirmed, 1);
    sys::Message m;
    // ASSERT_TRUE leaves only this helper, not the test that called it; it keeps the message from
    // being read when none was there.
    ASSERT_TRUE(sys::PeekMessage(&m));
    EXPECT_EQ(m.message, sys::WM_CLOSE);
}

class LogicStepTest : public ::testing::Test {
protected:
    // Tests with several cases call this by hand before each one, with no TearDown in between, so
    // whatever a case changes and the next one relies on has to be put back here. Values a case
    // needs are set after it, or they are overwritten.
    void SetUp() override {
        ResetForLogicCalls();
        LogicInput = ScriptedKeys();
        g_held.clear();
        g_pressed.clear();
        SceneEffects.LevelStartFadeTicks = 0;
        ResetPanelsState();
        GameEvents.WaitingForStart = 0;
        // Starts at 0 so that a test finding 1 later knows the logic call asked for the
        // measurement.
        PacingFlags.RefreshMeasurePending = 0;
        App.AppState = kStateLevelLoaded;  // a state whose step runs only menus and panels
    }
    void TearDown() override { RestoreAfterLogicCalls(); }
};

// More than 20 ticks of backlog gives the backlog divided by ten, rounded down: 699 against 100 is
// 599 ahead, so 59 steps, and 709 is 609 ahead, so 60. More than 10 ticks behind gives a hold,
// with a time scale of 0.
TEST(CatchUpDecisionTest, BacklogsFrozenWorldAndHolds) {
    struct Case {
        // Full 64-bit ticks: the rows with 1ull << 60 would look like no difference at all if the
        // subtraction were cut to 32 bits.
        uint64_t timer, game;
        bool frozen, heldLast;
        uint8_t catchUp;
        int steps;
        uint8_t holding;
        float timeScale;
    };
    const Case cases[] = {
        {120, 100, false, false, 0, 1, 0, 1.0f},  // 20 ahead: one step
        {121, 100, false, false, 1, 2, 0, 1.0f},  // 21 ahead: two
        {199, 100, false, false, 1, 9, 0, 1.0f},  // 99 ahead: nine
        {199, 100, true, false, 0, 1, 0, 1.0f},   // frozen: one, whatever the backlog
        {100, 111, false, false, 0, 1, 1, 0.0f},  // 11 behind: hold
        {100, 111, false, true, 0, 1, 0, 1.0f},   // ...but never two calls running
        {100, 110, false, false, 0, 1, 0, 1.0f},  // 10 behind: step
        {100, 111, true, false, 0, 1, 1, 0.0f},   // holding does not look at the freeze
        {699, 100, false, false, 1, 59, 0, 1.0f},
        {709, 100, false, false, 1, 60, 0, 1.0f},
        {1100, 100, false, false, 1, kMaxStepsPerCall, 0, 1.0f},      // a clock jump: capped
        {1ull << 60, 0, false, false, 1, kMaxStepsPerCall, 0, 1.0f},  // absurd backlog
        {0, 1ull << 60, false, false, 0, 1, 1, 0.0f},
    };
    for (const Case& c : cases) {
        const CatchUpDecision d = DecideCatchUp(c.timer, c.game, c.frozen, c.heldLast);
        EXPECT_EQ(d.catchUp, c.catchUp) << c.timer << " " << c.game;
        EXPECT_EQ(d.stepCount, c.steps) << c.timer << " " << c.game;
        EXPECT_EQ(d.holding, c.holding) << c.timer << " " << c.game;
        EXPECT_EQ(d.timeScale, c.timeScale) << c.timer << " " << c.game;
    }
}

TEST_F(LogicStepTest, CatchUpRunsTheStepsInOneCall) {
    // 25 ticks ahead of a game at 0 makes 25 / 10 = 2 steps, and each adds one to both GameTick
    // and UiTick within the single call.
    StepClocks.TimerTicks = 25;
    GameLogicFrame();
    EXPECT_EQ(StepClocks.GameTick, 2u);
    EXPECT_EQ(StepClocks.UiTick, 2u);
    EXPECT_EQ(StepClocks.StepsLeft, 0);
    // Frozen: one step, GameTick stands.
    StepClocks.WorldFrozen = 1;
    // With the world running, this backlog would ask for dozens of steps. Frozen, one step runs,
    // which moves UiTick from 2 to 3.
    StepClocks.TimerTicks = 500;
    GameLogicFrame();
    EXPECT_EQ(StepClocks.GameTick, 2u);
    EXPECT_EQ(StepClocks.UiTick, 3u);
}

TEST_F(LogicStepTest, AHoldNeverHappensInTwoCallsRunning) {
    StepClocks.GameTick = 11;
    StepClocks.LastStepTick = 11;
    // The timer stays at 0 throughout, so the game is 11 ticks ahead on the first two calls. The
    // first holds: GameTick stands while UiTick still counts. The second has to step although the
    // lead is the same, because the call before it held.
    StepClocks.TimerTicks = 0;
    GameLogicFrame();
    EXPECT_EQ(StepClocks.GameTick, 11u);
    EXPECT_EQ(StepClocks.TimeScale, 0.0f);
    EXPECT_EQ(StepClocks.FrameAdvanced, 0);
    EXPECT_EQ(StepClocks.UiTick, 1u);
    GameLogicFrame();
    EXPECT_EQ(StepClocks.GameTick, 12u);
    EXPECT_EQ(StepClocks.TimeScale, 1.0f);
    EXPECT_EQ(StepClocks.FrameAdvanced, 1);
    GameLogicFrame();  // 12 ahead again: may hold once more
    EXPECT_EQ(StepClocks.GameTick, 12u);
}

TEST_F(LogicStepTest, FadeActionsRunInTheirOrderAndSomeEndTheCall) {
    struct Case {
        int target;
        // Read from UiTick: a call that ends with the fade's action returns before its step, so
        // UiTick is still 0.
        bool callEnds;
        int stateAfter;
    };
    const Case cases[] = {
        {7, true, kStateFading},     // quit
        {5, true, kStatePlaying},    // load and begin: nothing more in this call
        {1, false, kStateMainMenu},  // back to the main menu
        {4, false, kStatePlaying},   // the demo level loads and runs
    };
    for (const Case& c : cases) {
        // UiTick has to be back at 0 for each case, or the step of an earlier case would hide a
        // call that ended early.
        SetUp();
        App.AppState = kStateFading;
        LevelFlow.FadeStep = 32;
        App.FadeTarget = c.target;
        GameLogicFrame();
        EXPECT_EQ(StepClocks.UiTick == 0, c.callEnds) << c.target;
        EXPECT_EQ(App.AppState, c.stateAfter) << c.target;
    }
    // Quitting confirms the quit and asks the window to close.
    SetUp();
    App.AppState = kStateFading;
    LevelFlow.FadeStep = 32;
    App.FadeTarget = 7;
    GameLogicFrame();
    ExpectTheCloseAsked();
    // Before the 32nd step nothing happens.
    SetUp();
    App.AppState = kStateFading;
    LevelFlow.FadeStep = 31;
    App.FadeTarget = 7;
    GameLogicFrame();
    EXPECT_EQ(MainWindow.QuitConfirmed, 0);
}

TEST_F(LogicStepTest, TheEleventhCallAfterTheIntroOpensTheMainMenuOverARunningWorld) {
    App.AppState = kStateIntroFilms;
    MainWindow.IntroFilmsDone = 1;
    // The fixture's loader does nothing, so these checks are about the state the flow leaves
    // around the load, not about a loaded scene.
    for (int i = 0; i < 10; ++i) GameLogicFrame();
    EXPECT_EQ(App.SessionBuilt, 0);
    EXPECT_EQ(App.AppState, kStateIntroFilms);
    GameLogicFrame();
    EXPECT_EQ(App.SessionBuilt, 1);
    EXPECT_EQ(App.AppState, kStateMainMenu);
    EXPECT_EQ(Play.LevelNumber, 12);
    EXPECT_EQ(MenuCommands.MainMenuMode, 1);
    EXPECT_EQ(MenuCommands.MainMenuShown, 1);
    EXPECT_EQ(MenuCommands.MenuInput, kInputShow);
    EXPECT_EQ(App.LoadingScreenStarted, 1);
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
    // The bootstrap freezes the world; the menu scene's step lets it run again.
    EXPECT_EQ(StepClocks.WorldFrozen.load(), 0);
    for (int i = 0; i < 20; ++i) GameLogicFrame();
    EXPECT_EQ(App.SessionBuilt, 1);
}

// The quit asked for on any call around the start-up after the films, or while the menu scene
// loads, stays the fade to the exit through every call after it, and ends in the close.
TEST_F(LogicStepTest, AQuitAroundTheStartUpAfterTheFilmsWinsOverEveryLaterState) {
    // The target is checked as well as the state, since a fade to another scene would also show
    // kStateFading.
    const auto expectQuitFade = [](const char* when) {
        EXPECT_EQ(App.AppState, kStateFading) << when;
        EXPECT_EQ(App.FadeTarget, kFadeTargetQuit) << when;
    };
    // The start-up runs on the eleventh call, so 10 puts the quit just before it and 11 just
    // after; the values around them cover the waiting calls and the first menu calls.
    for (int quitAt = 0; quitAt <= 14; ++quitAt) {
        SCOPED_TRACE(quitAt);
        SetUp();
        App.AppState = kStateIntroFilms;
        MainWindow.IntroFilmsDone = 1;
        for (int i = 0; i < quitAt; ++i) GameLogicFrame();
        ASSERT_TRUE(RunMainMenuCommand(kCmdQuit));
        for (int i = 0; i < 20; ++i) {
            GameLogicFrame();
            expectQuitFade("after a call");
        }
        // The pending quit does not stop the start-up: even with the quit asked for before the
        // first call, the session is built within the twenty calls.
        EXPECT_EQ(App.SessionBuilt, 1);
        // The fade is still pending after the twenty calls, as the loop has checked, so its last
        // step is set by hand to let the quit's action run.
        LevelFlow.FadeStep = 32;
        GameLogicFrame();
        ExpectTheCloseAsked();
    }
    // Asked for while the menu scene loads (the script's quit runs in the loader's calls): the
    // flow's states after the load do not stand.
    SetUp();
    // Has to follow SetUp, which installs the loader that does nothing. The quit then runs inside
    // the eleventh call, in the middle of the start-up.
    LoadLevelCall = [](const char*) { RunMainMenuCommand(kCmdQuit); };
    App.AppState = kStateIntroFilms;
    MainWindow.IntroFilmsDone = 1;
    for (int i = 0; i < 11; ++i) GameLogicFrame();
    EXPECT_EQ(App.SessionBuilt, 1);
    expectQuitFade("after the load");
    // Nor does a panel opened later, nor a fade to another scene.
    OpenGameOver();
    GameLogicFrame();
    expectQuitFade("after a panel");
    App.FadeTarget = 2;
    GameLogicFrame();
    expectQuitFade("after another fade");
}

TEST_F(LogicStepTest, ACallDuringAStepReturnsAndTheLoadingBranchClearsTheGuard) {
    // Set by hand to stand for a step in progress. The call is still counted in LogicCallCount,
    // but it returns before the step, so UiTick stays at 0.
    LogicStep.LogicGuard = 1;
    GameLogicFrame();
    EXPECT_EQ(StepClocks.LogicCallCount, 1u);
    EXPECT_EQ(StepClocks.UiTick, 0u);
    App.AppState = kStateLoading;
    GameLogicFrame();
    EXPECT_EQ(LogicStep.LogicGuard, 0);
    EXPECT_EQ(StepClocks.UiTick, 0u);
}

TEST_F(LogicStepTest, LoadingSendsTheLocalEventsOnlyOnce) {
    App.AppState = kStateLoading;
    // The fixture sets single player; the local events are sent in a network game that waits for
    // its start. The emptied queue is what keeps the next loading call from sending the same event
    // again.
    Play.SinglePlayerFlag = 0;
    GameEvents.WaitingForStart = 1;
    QueueLocalEvent(iChangePauseState, 0, 1, 0);
    GameLogicFrame();
    EXPECT_EQ(GameEvents.LocalQueue.count, 0);
}

TEST_F(LogicStepTest, DisplayResetEndsTheCallAndAsksForANewMeasurement) {
    // Each flag starts at the opposite of what is expected, except DisplayChanging, which only has
    // to be 0 at the end. The guard is set too: the reset is handled all the same, so it has to
    // come before the guard's early return.
    MainWindow.DisplayResetPending = 1;
    MainWindow.FrameRateApplied = 1;
    LogicStep.LogicGuard = 1;
    GameLogicFrame();
    EXPECT_EQ(MainWindow.DisplayResetPending, 0);
    EXPECT_EQ(LogicStep.DisplayChanging, 0);
    EXPECT_EQ(LogicStep.LogicGuard, 0);
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
    EXPECT_EQ(MainWindow.FrameRateApplied, 0);
    EXPECT_EQ(StepClocks.UiTick, 0u);
}

// An accepted key sets the deadline to the current call plus 60, and a key counts again only once
// the call number is above it. Call 1 gives 61, so the boss key, still pressed through call 60,
// does nothing more. Call 61 is not above 61 and is ignored; call 62 is accepted and gives 122.
TEST_F(LogicStepTest, BossAndPauseKeysShareOneDeadline) {
    constexpr int bossKey = 0x30, pauseKey = 0x19;
    Profile.SettingsBlock.keyCodes[kKeySlotBossKey] = bossKey;
    Profile.SettingsBlock.keyCodes[kKeySlotPause] = pauseKey;
    App.AppState = kStateMainMenu;
    g_pressed = {bossKey};
    GameLogicFrame();
    EXPECT_EQ(LogicStep.PauseKeyDeadline, 61u);
    EXPECT_EQ(GameEvents.LocalQueue.count, 1);  // the pause event of the boss key
    for (int i = 0; i < 59; ++i) GameLogicFrame();
    EXPECT_EQ(GameEvents.LocalQueue.count, 1);
    EXPECT_EQ(LogicStep.PauseKeyDeadline, 61u);
    // In play the pause key is ignored until the same deadline has passed.
    App.AppState = kStatePlaying;
    g_pressed = {pauseKey};
    GameLogicFrame();  // call 61
    EXPECT_EQ(LogicStep.PauseKeyDeadline, 61u);
    GameLogicFrame();  // call 62
    EXPECT_EQ(LogicStep.PauseKeyDeadline, 122u);
}

TEST_F(LogicStepTest, TheBossKeyGivesBackTheGameAsItWasPausedOrNot) {
    constexpr int bossKey = 0x30;
    Profile.SettingsBlock.keyCodes[kKeySlotBossKey] = bossKey;
    for (uint8_t pausedBefore : {0, 1}) {
        SCOPED_TRACE(int{pausedBefore});
        // The second pass runs without a SetUp, so the first pass's deadline would still block the
        // key. Set to the present count, it is passed on the next call.
        LogicStep.PauseKeyDeadline = StepClocks.KeyDebounceCount;
        GameEvents.LocalQueue.count = 0;
        App.AppState = kStatePlaying;
        GameEvents.PlayerPaused = {0, 0, 0, pausedBefore};
        // Kept in step with the pause flag, since the end of the pass expects both to come back as
        // they were.
        StepClocks.WorldFrozen = pausedBefore;
        g_pressed = {bossKey};
        GameLogicFrame();
        EXPECT_EQ(App.AppState, kStateBossKey);
        EXPECT_EQ(LogicStep.WasPausedBeforeBossKey, pausedBefore);
        ASSERT_EQ(GameEvents.LocalQueue.count, 1);
        EXPECT_EQ(GameEvents.LocalQueue.events[0].type, iChangePauseState);
        EXPECT_EQ(GameEvents.LocalQueue.events[0].code, 1);
        g_pressed.clear();
        // If the key was accepted on call n, these calls end at n + 60, which is the deadline
        // itself. The press after them is the first one that can count.
        for (int i = 0; i < 60; ++i) GameLogicFrame();
        EXPECT_EQ(App.AppState, kStateBossKey);
        g_pressed = {bossKey};
        GameLogicFrame();
        EXPECT_EQ(App.AppState, kStatePlaying);
        g_pressed.clear();
        for (int i = 0; i < 3; ++i) GameLogicFrame();  // the queued pause events are applied
        EXPECT_EQ(GameEvents.PlayerPaused[3], pausedBefore) << "a game paused before stays paused";
        EXPECT_EQ(StepClocks.WorldFrozen.load(), pausedBefore);
    }
    // The last pass ends with the player still paused, so the flag is taken back here.
    GameEvents.PlayerPaused = {0, 0, 0, 0};
}

// A button passes on its own held value, 1 for the left and 2 for the right, while a bound key
// gives 0x80. In play only the bindings count: with both fires on keys, held buttons give nothing.
// Outside play the bindings are ignored, left being primary and right secondary.
TEST_F(LogicStepTest, FireInputsFollowTheBindings) {
    constexpr int keyX = 0x2D, keyZ = 0x2C;
    struct Case {
        int state;
        int primary, secondary;
        bool primaryIsKey, secondaryIsKey;
        std::set<int> held;
        int left, right;
        int wantPrimary, wantSecondary;
    };
    const Case cases[] = {
        {kStatePlaying, 1, 2, false, false, {}, 1, 0, 1, 0},
        {kStatePlaying, 1, 2, false, false, {}, 0, 2, 0, 2},
        // Primary on the right button, secondary on the left: a left click is secondary only.
        {kStatePlaying, 2, 1, false, false, {}, 1, 0, 0, 1},
        {kStatePlaying, keyX, keyZ, true, true, {keyZ}, 1, 2, 0, 0x80},
        {kStatePlaying, keyX, keyZ, true, true, {keyX}, 0, 0, 0x80, 0},
        // Outside play the buttons count as they are.
        {kStateLevelLoaded, 2, 1, false, false, {}, 1, 0, 1, 0},
        {kStateLevelLoaded, keyX, keyZ, true, true, {keyX}, 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        App.AppState = c.state;
        Profile.SettingsBlock.keyCodes[kKeySlotPrimaryFire] = static_cast<uint8_t>(c.primary);
        Profile.SettingsBlock.keyCodes[kKeySlotSecondaryFire] = static_cast<uint8_t>(c.secondary);
        // These flags tell whether the code above is a key or a mouse button, where 1 is the left
        // and 2 the right.
        FireInput.PrimaryFireIsKey = c.primaryIsKey;
        FireInput.SecondaryFireIsKey = c.secondaryIsKey;
        g_held = c.held;
        MainWindow.LeftButtonHeld = c.left;
        MainWindow.RightButtonHeld = c.right;
        GameLogicFrame();
        EXPECT_EQ(FireInput.FireInputs[0], c.wantPrimary) << c.state << " " << c.primary;
        EXPECT_EQ(FireInput.FireInputs[1], c.wantSecondary) << c.state << " " << c.primary;
    }
}

TEST_F(LogicStepTest, AClickSkipsTheFilmOnceAMinute) {
    App.AppState = kStateIntroFilms;
    // The button stays held for the whole test, so only the deadline keeps the skip from
    // repeating. Call 1 sets it to 1 + 60 = 61; calls 2 to 61 are not above it, and call 62 skips
    // again.
    MainWindow.LeftButtonHeld = 1;
    GameLogicFrame();
    EXPECT_EQ(App.FilmsSkipped, 1);
    EXPECT_EQ(App.FilmSkipAfter, 61);
    App.FilmsSkipped = 0;
    for (int i = 0; i < 60; ++i) GameLogicFrame();
    EXPECT_EQ(App.FilmsSkipped, 0);
    GameLogicFrame();  // call 62
    EXPECT_EQ(App.FilmsSkipped, 1);
}

TEST_F(LogicStepTest, ResetLevelTicksRestartsTheClocks) {
    // Nonzero values in each clock make one that was not reset show up in the sum below.
    StepClocks.GameTick = StepClocks.UiTick = StepClocks.LogicCallCount =
        StepClocks.KeyDebounceCount = StepClocks.LastStepTick = 99;
    StepClocks.TimerTicks = 99;
    LogicStep.PauseKeyDeadline = 99;
    ResetLevelTicks();
    EXPECT_EQ(StepClocks.GameTick + StepClocks.UiTick + StepClocks.LogicCallCount +
                  StepClocks.KeyDebounceCount + StepClocks.LastStepTick,
              0u);
    EXPECT_EQ(StepClocks.TimerTicks.load(), 0u);
    // A deadline left at 99 over a count restarted from 0 would keep the boss and pause keys dead
    // until the count passed it.
    EXPECT_EQ(LogicStep.PauseKeyDeadline, 0u);
}

}  // namespace
