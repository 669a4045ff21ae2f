/*
 * Drives the level flow from session start through loading, fades, statistics, demo, campaign,
 * bonus and network games back to the menu. The real loaders are replaced by hooks, and RecordLoad
 * notes each requested level together with the flow flags at that moment. Tests advance the flow
 * by hand: they set the game tick, call the step functions and read the global state that these
 * share. The usual path is statistics, a pending load, a fade, then LoadAndBeginLevel. The later
 * tests cover the loading screen's pump and its pacing on a manual clock.
 */
#include "game/level_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/game_state_reset.h"
#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/gameplay_assets.h"
#include "game/hidden_targets.h"
#include "game/level_start.h"
#include "game/loading_pump.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "graphics/frame_pacing.h"
#include "level/level_loader.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/profile_store.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"
#include "sys/timer_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

// One load request with the flow state as it stood during the call; the flags are cleared again by
// the time the caller returns, so a test could not read them afterwards.
struct LoadSeen {
    std::string name;
    int busy, pending, state;
};
std::vector<LoadSeen> g_loads;

void RecordLoad(const char* base) {
    g_loads.push_back({base, LevelFlow.LevelFlowBusy, LevelFlow.LevelLoadPending, App.AppState});
}

// Each test starts from a reset game with both load hooks replaced, so a level load only adds an
// entry to g_loads and an asset load does nothing.
class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        LoadLevelCall = RecordLoad;
        LoadGameplayAssetsCall = [] {};
        g_loads.clear();
        Profile.SettingsBlock = SettingsRecord{};
        Profile.SettingsBlock.musicMode = 2;  // no music files here
        // With these two values ResetGameProgress works out a combo period of 60 ticks; the period
        // test below also tries counts of 0 and less.
        Combos.ComboKillCount = 10;
        Combos.ComboWindowTicks = 300;
    }
    void TearDown() override {
        Profile.SettingsBlock = SettingsRecord{};
        ResetGameState();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const LoadSeen& l : g_loads) names.push_back(l.name);
        return names;
    }
    // The level plays, ends, its statistics run out and the next level is chosen.
    static void EndLevelThroughStatistics() {
        OpenStatistics();
        // Jumping straight to the end tick skips the wait; a tick equal to StatsEndTick already
        // counts as run out.
        StepClocks.GameTick = LevelFlow.StatsEndTick;
        AdvanceAfterStatistics();
    }
    // The fade that the play step starts runs out and its action loads the level.
    static void FadeIntoNextLevel() {
        StartLevelIfPending();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller
        // would go on with its next step.
        ASSERT_EQ(App.AppState, kStateFading);
        ASSERT_EQ(App.FadeTarget, 5);
        LoadAndBeginLevel();
    }
};

TEST_F(LevelFlowTest, FormatsLevelNamesWithTwoDigits) {
    // Levels below 10 get a leading zero, and the comparison is case-sensitive.
    const std::pair<int, const char*> cases[] = {
        {5, "level05"}, {9, "level09"}, {10, "level10"}, {12, "level12"}, {21, "level21"}};
    for (const auto& [level, name] : cases) {
        Play.LevelNumber = level;
        FormatLevelName();
        EXPECT_STREQ(LevelFlow.LevelNameBuffer, name);
    }
}

TEST_F(LevelFlowTest, EachKindLoadsWhatItShouldWithTheFlowMarkedBusy) {
    // Any level but the menu scene will do here: kind 2 skips the load when level 12 is already
    // current, as the second call shows.
    Play.LevelNumber = 5;
    ChangeLevelFlow(2);
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].name, "level12");
    // These three values come from inside the load call: busy, pending and the loading state are
    // all set before the loader runs, and are undone once it is finished.
    EXPECT_EQ(g_loads[0].busy, 1);
    EXPECT_EQ(g_loads[0].pending, 1);
    EXPECT_EQ(g_loads[0].state, kStateLoading);
    EXPECT_EQ(App.AppState, kStateMainMenu);
    EXPECT_EQ(LevelFlow.LevelLoadPending, 0);
    EXPECT_EQ(LevelFlow.LevelFlowBusy, 0);
    EXPECT_EQ(SceneEffects.LevelStartFadeTicks.load(), 38);
    // Already on the menu scene: nothing is loaded again.
    ChangeLevelFlow(2);
    EXPECT_EQ(g_loads.size(), 1u);

    // Kind 4 takes its level from RequestedLevel and makes it the current one, so 8 ends up in
    // LevelNumber and as level08 in the load.
    LevelFlow.RequestedLevel = 8;
    ChangeLevelFlow(4);
    EXPECT_EQ(g_loads.back().name, "level08");
    EXPECT_EQ(Play.LevelNumber.load(), 8);

    ChangeLevelFlow(5);
    EXPECT_EQ(g_loads.back().name, "level08");
    EXPECT_EQ(App.AppState, kStatePlaying);

    // Kind 3 only sets a fade going: the state is fading with target 5 from step 0, and the busy
    // mark is already off when the call returns.
    ChangeLevelFlow(3);
    EXPECT_EQ(App.AppState, kStateFading);
    EXPECT_EQ(App.FadeTarget, 5);
    EXPECT_EQ(LevelFlow.FadeStep, 0);
    EXPECT_EQ(LevelFlow.LevelFlowBusy, 0);
}

TEST_F(LevelFlowTest, TheDemoShowsItsLevelsInOrderAndThenEnds) {
    // The start value 77 differs from the current 3, so the check after the demo can tell that the
    // power was put back from FrankPowerStart.
    Combos.FrankPowerStart = 77;
    Combos.FrankPower = 3;
    Play.LevelNumber = 5;
    for (int i = 0; i < 5; ++i) {
        FinishLevel();
        // A demo level ends in a fade with target 4, whereas the campaign's fades use 5. The fade
        // itself is not run here; the load is called directly.
        EXPECT_EQ(App.FadeTarget, 4);
        EXPECT_EQ(LevelFlow.DemoEnded, 0);
        LoadNextDemoLevel();
        EXPECT_EQ(App.AppState, kStatePlaying);
        EXPECT_EQ(LevelFlow.DemoActive, 1);
    }
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"level07", "level06", "level08", "level09", "level10"}));
    // Level 10 is the last in the order, so finishing it ends the demo instead of choosing a sixth
    // level.
    FinishLevel();
    EXPECT_EQ(LevelFlow.DemoEnded, 1);
    EXPECT_EQ(Combos.FrankPower, 77);
    Combos.FrankPowerStart = 100;
    Combos.FrankPower = 100;
}

TEST_F(LevelFlowTest, ACampaignLoopsBackToLevelFiveOneDifficultyHarder) {
    Profile.SettingsBlock.difficulty = 1;
    NewCampaignGame();
    ASSERT_EQ(App.AppState, kStateFading);
    // A new game writes the name in capitals, while the levels chosen later are in lower case.
    // That is why the list below starts with LEVEL05 and ends with level05.
    EXPECT_STREQ(LevelFlow.LevelNameBuffer, "LEVEL05");
    LoadAndBeginLevel();
    EXPECT_EQ(App.AppState, kStatePlaying);
    // Six level ends lead from 5 through 7, 6, 8, 9 and 10 back to 5, which gives seven loads with
    // the first one. Passing level 10 raises the round and the difficulty by one.
    for (int level = 0; level < 6; ++level) {
        EndLevelThroughStatistics();
        EXPECT_EQ(LevelFlow.LevelLoadPending, 1);
        EXPECT_EQ(Panels.LevelStatsActive, 0);
        FadeIntoNextLevel();
        EXPECT_EQ(App.AppState, kStatePlaying);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"LEVEL05", "level07", "level06", "level08",
                                                 "level09", "level10", "level05"}));
    EXPECT_EQ(LevelStart.CampaignRound, 1);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 2);
    // Two more rounds at the top difficulty: no further rise.
    for (int level = 0; level < 12; ++level) {
        // Twelve ends are two full rounds of six, so CampaignRound goes from 1 to 3 while the
        // difficulty stays at its top value of 2.
        EndLevelThroughStatistics();
        FadeIntoNextLevel();
    }
    EXPECT_EQ(LevelStart.CampaignRound, 3);
    EXPECT_EQ(Profile.SettingsBlock.difficulty, 2);
}

TEST_F(LevelFlowTest, TheBonusBranchAfterLevelSixInBothModes) {
    struct Case {
        int mode;
        bool allFlags;
        const char* next;
        int modeInBonus;
    };
    // All four flags together open level 21 after level 6; without them level 8 follows and the
    // mode is left alone. The bonus level is played in mode 1, whichever mode the game was in.
    const Case cases[] = {{0, true, "level21", 1},
                          {1, true, "level21", 1},
                          {0, false, "level08", 0},
                          {1, false, "level08", 1}};
    for (const Case& c : cases) {
        // Run again for each case, so that the bonus flags and the mode of the case before do not
        // carry over.
        SetUp();
        Play.GameMode = c.mode;
        Play.LevelNumber = 6;
        Scoring.Score = 1234;
        if (c.allFlags)
            HiddenTargets.BonusFlagL5 = HiddenTargets.BonusFlagL6 = HiddenTargets.BonusFlagL7 =
                HiddenTargets.BonusFlagExtra = 1;
        EndLevelThroughStatistics();
        EXPECT_STREQ(LevelFlow.LevelNameBuffer, c.next) << c.mode;
        EXPECT_EQ(Play.GameMode.load(), c.modeInBonus) << c.mode;
        // The score at the moment the next level is chosen is kept as that level's starting score.
        EXPECT_EQ(LevelFlow.LevelStartScore, 1234) << c.mode;
        if (!c.allFlags) continue;
        // Set only when mode 0 was switched to 1 for the bonus level; it is what lets the flow
        // return to mode 0 afterwards, and it is cleared on the way out.
        EXPECT_EQ(Play.BonusFromArcade, c.mode == 0 ? 1 : 0);
        // The bonus level ends: level 8, in the mode the game was started in.
        EndLevelThroughStatistics();
        EXPECT_STREQ(LevelFlow.LevelNameBuffer, "level08");
        EXPECT_EQ(Play.GameMode.load(), c.mode);
        EXPECT_EQ(Play.BonusFromArcade, 0);
    }
}

TEST_F(LevelFlowTest, TheStatisticsTakeAClickOnlyInTheirWindow) {
    StepClocks.GameTick = 0;
    OpenStatistics();
    ASSERT_EQ(LevelFlow.StatsEndTick, 1000u);
    // The button stays held for the rest of the test, so only the tick decides what each call does
    // with it.
    MainWindow.LeftButtonHeld = 1;
    StepClocks.GameTick = 50;
    AdvanceAfterStatistics();
    EXPECT_EQ(LevelFlow.StatsEndTick, 1000u);
    // At tick 50 the click was too early and the end stayed at 1000. At 150 it is taken and brings
    // the end forward to 230, which is 80 ticks on, without yet choosing a level.
    StepClocks.GameTick = 150;
    AdvanceAfterStatistics();
    EXPECT_EQ(LevelFlow.StatsEndTick, 230u);
    EXPECT_EQ(LevelFlow.LevelLoadPending, 0);
    StepClocks.GameTick = 230;
    Play.LevelNumber = 5;
    AdvanceAfterStatistics();
    EXPECT_EQ(LevelFlow.LevelLoadPending, 1);
    EXPECT_STREQ(LevelFlow.LevelNameBuffer, "level07");
}

TEST_F(LevelFlowTest, AFailedNetworkStartLeavesNoLoadPending) {
    // With this flag set LoadAndBeginLevel does not reach play: the state stays at loading, but
    // the pending mark must be gone, or the flow would still count a load as under way.
    LevelStart.StartWaitFlag = 1;
    std::snprintf(LevelFlow.LevelNameBuffer, sizeof LevelFlow.LevelNameBuffer, "level05");
    LoadAndBeginLevel();
    EXPECT_EQ(LevelFlow.LevelLoadPending, 0);
    EXPECT_EQ(App.AppState, kStateLoading);
    LevelStart.StartWaitFlag = 0;
}

TEST_F(LevelFlowTest, ANewGameStartsOncePerFade) {
    NewCampaignGame();
    ASSERT_EQ(App.AppState, kStateFading);
    // Values a fresh start would overwrite: the second call finds a fade already running and must
    // leave both the step and the score as they are.
    LevelFlow.FadeStep = 7;
    Scoring.Score = 55;
    NewCampaignGame();
    EXPECT_EQ(LevelFlow.FadeStep, 7);
    EXPECT_EQ(Scoring.Score, 55);
}

TEST_F(LevelFlowTest, NetworkOptionsChooseLevelClockAndText) {
    struct Case {
        int levelOption, timeOption, level, seconds;
        const char* text;
    };
    // The level is the option plus 5 for options 0 to 5, and anything outside gives level 5. The
    // time is one minute more than the option, held between 1 and 100 minutes: option 2 gives 180
    // seconds, -5 gives 60 and 1000000 gives 6000.
    const Case cases[] = {{3, 2, 8, 180, "3:00"},         {0, 0, 5, 60, "1:00"},
                          {5, 1, 10, 120, "2:00"},        {6, 1, 5, 120, "2:00"},
                          {-1, 1, 5, 120, "2:00"},        {2, -5, 7, 60, "1:00"},
                          {2, 1000000, 7, 6000, "100:00"}};
    for (const Case& c : cases) {
        const NetworkGameChoice choice = ChooseNetworkGame(c.levelOption, c.timeOption);
        EXPECT_EQ(choice.level, c.level) << c.levelOption;
        EXPECT_EQ(choice.seconds, c.seconds) << c.timeOption;
        EXPECT_STREQ(choice.clockText, c.text) << c.timeOption;
    }
}

TEST_F(LevelFlowTest, ANetworkGameLeavesNoTraceInTheNextSinglePlayerGame) {
    // Level option 3 means level 8 and time option 2 means 180 seconds, as in the table of the
    // test above.
    Profile.SettingsBlock.netLevel = 3;
    Profile.SettingsBlock.netGameTime = 2;
    SessionRoles.NetSessionLost = 1;
    SessionRoles.IgnoreSessionLoss = 1;  // left from the last game's final results
    NewNetworkGame();
    EXPECT_EQ(SessionRoles.NetSessionLost, 0);
    EXPECT_EQ(SessionRoles.IgnoreSessionLoss, 0);
    EXPECT_STREQ(LevelFlow.LevelNameBuffer, "level08");
    EXPECT_EQ(LevelFlow.LevelClock.load(), 180);
    // The network game writes its time into the shared level table, so the next campaign has to
    // put the built-in table back.
    EXPECT_EQ(LevelFlow.LevelTimeTable[8], 180);
    EXPECT_EQ(PlayRules.LevelPoints, 1000000);
    EXPECT_EQ(App.AppState, kStateFading);
    // NewCampaignGame does nothing while a fade runs, so the state has to leave fading before the
    // second game can start.
    App.AppState = kStateMainMenu;
    NewCampaignGame();
    EXPECT_EQ(LevelFlow.LevelTimeTable, kBuiltInLevelTimeTable);
    EXPECT_EQ(PlayRules.LevelPoints, kDefaultLevelPoints);
}

TEST_F(LevelFlowTest, ResetGameProgressKeepsTheComboPeriodAModulus) {
    struct Case {
        int count, window, period;
    };
    // The rows fit twice the window divided by the count: 600 / 10 is 60. 600 / 1000 would be 0,
    // which cannot serve as a modulus, so it becomes 1, and a count of 0 or less is taken as 1.
    const Case cases[] = {{10, 300, 60}, {1000, 300, 1}, {0, 300, 600}, {-3, 300, 600}};
    for (const Case& c : cases) {
        Combos.ComboKillCount = c.count;
        Combos.ComboWindowTicks = c.window;
        // Values other than -1 in every slot, so a slot that the reset left out would show.
        Respawn.GameSlotByKind = {3, 0, 7, 1, 2, 4};
        ResetGameProgress();
        EXPECT_EQ(Respawn.GameSlotByKind,
                  (std::array<int16_t, kSlotKindCount>{-1, -1, -1, -1, -1, -1}));
        EXPECT_EQ(LevelFlow.ComboDecayTicks.load(), c.period) << c.count;
        EXPECT_EQ(LevelStart.CampaignRound, 0);
    }
}

TEST_F(LevelFlowTest, TheFadeStepsOrWaitsForTheNetworkToClose) {
    App.AppState = kStateFading;
    App.FadeTarget = 5;
    // Each call moves the fade on by one step while no network close is awaited.
    for (int i = 0; i < kFadeSteps; ++i) RunFadeTransition();
    EXPECT_EQ(LevelFlow.FadeStep, kFadeSteps);

    LevelFlow.FadeStep = 0;
    // While this is set a call works on closing the session instead, and the fade stays at step 0.
    // Once the close is finished the flag drops and the game is single-player again.
    LevelFlow.WaitingNetClose = 1;
    Play.SinglePlayerFlag = 0;
    SessionRoles.NetIsHost = 1;
    // The session's shutdown runs one step per call (four for a session never created).
    for (int i = 0; i < 4 && LevelFlow.WaitingNetClose; ++i) {
        RunFadeTransition();
        EXPECT_EQ(LevelFlow.FadeStep, 0);
    }
    EXPECT_EQ(LevelFlow.WaitingNetClose, 0);
    EXPECT_EQ(Play.SinglePlayerFlag, 1);
    EXPECT_EQ(SessionRoles.NetIsHost, 0);
    EXPECT_EQ(SessionRoles.NetIsClient, 0);
}

// Quitting a network game (the in-game menu, game over, the match results) closes the session
// on the way to the menu; the next game takes the single-player paths.
TEST_F(LevelFlowTest, LeavingANetworkGameClosesTheSessionBeforeTheMenu) {
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host);
        ResetLevelFlowState();
        Play.SinglePlayerFlag = 0;
        SessionRoles.NetIsHost = host ? 1 : 0;
        SessionRoles.NetIsClient = host ? 0 : 1;
        SettingsExchange.SettingsAcked = 1;
        App.AppState = kStatePlaying;
        // This call only begins the way out: it starts the fade to target 3, marks the close as
        // awaited and drops the settings acknowledgement. The session roles are cleared later, by
        // the fade calls below.
        ReturnToMenuFromNetGame();
        EXPECT_EQ(App.AppState, kStateFading);
        EXPECT_EQ(App.FadeTarget, 3);
        EXPECT_EQ(LevelFlow.WaitingNetClose, 1);
        EXPECT_EQ(SettingsExchange.SettingsAcked.load(), 0);
        for (int i = 0; i < 10 && LevelFlow.WaitingNetClose; ++i) RunFadeTransition();
        EXPECT_EQ(LevelFlow.WaitingNetClose, 0);
        // The close used up all the calls so far, so the fade still has all its steps ahead of it.
        EXPECT_EQ(LevelFlow.FadeStep, 0);
        EXPECT_EQ(Play.SinglePlayerFlag, 1);
        EXPECT_EQ(SessionRoles.NetIsHost, 0);
        EXPECT_EQ(SessionRoles.NetIsClient, 0);
        EXPECT_EQ(GameSession.initialised.load(), 0);
    }
}

TEST_F(LevelFlowTest, TheHighestLevelSettingIsClamped) {
    // The setting is held to 1 through 6: 0 and -40 rise to 1, and 7 falls to 6.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {6, 6}, {7, 6}, {-40, 1}};
    for (const auto& [in, out] : cases) {
        Profile.SettingsBlock.highestLevel = in;
        ClampMaxLevel();
        EXPECT_EQ(Profile.SettingsBlock.highestLevel, out) << in;
    }
}

TEST_F(LevelFlowTest, LoadingEventsEndThePacingAndAskForTheTick) {
    BeginLoadingScreen();
    EXPECT_EQ(Pacing.LoadingPacing, 1);
    EXPECT_EQ(LevelStart.LoadingScreenDone, 0);
    // Event 2 only marks a tick as due; the next pump plays it and clears the mark.
    OnLoadingEvent(2);
    EXPECT_EQ(LevelFlow.LoadingTickDue, 1);
    // Event 0 is the end of the loading screen: it sets the done mark and switches the pacing off
    // together.
    OnLoadingEvent(0);
    EXPECT_EQ(LevelStart.LoadingScreenDone, 1);
    EXPECT_EQ(Pacing.LoadingPacing, 0);
    // Nothing is loading: the pump only plays the due tick and always says continue.
    EXPECT_EQ(LoadingMessagePump("X", 0, 1), 0);
    EXPECT_EQ(LevelFlow.LoadingTickDue, 0);
}

TEST_F(LevelFlowTest, TheLoadingScreenResetsTheMusicAndPlaysItsOwnOnlyInTheFirstMode) {
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& [mode, heard] : cases) {
        Profile.SettingsBlock.musicMode = mode;
        // Leftovers of a level in play, which the loading screen has to clear in every music mode,
        // even where it plays nothing itself.
        Music.MusicChannels[0].ducked = 1;
        Music.MusicChannels[1].volume = 90;
        std::snprintf(Music.MusicChannels[0].requestedName, kMusicNameSize, "level05.MUZ");
        BeginLoadingScreen();
        bool loading = false;
        for (const MusicChannel& c : Music.MusicChannels) {
            EXPECT_EQ(c.ducked, 0) << mode;
            EXPECT_EQ(c.volume, 0) << mode;
            EXPECT_STRNE(c.requestedName, "level05.MUZ") << mode;
            // Any channel may carry the loading tune; the test does not fix which one.
            loading = loading || std::string(c.requestedName) == "LOADING.MUZ";
        }
        EXPECT_EQ(loading, heard) << mode;
        ResetMusicChannels();
    }
}

TEST_F(LevelFlowTest, ThePumpDispatchesWindowMessagesOnlyWhileALevelLoads) {
    const auto mouseAt = [](int x, int y) {
        // The low 16 bits of the parameter hold x and the bits above them y, as in the Win32 mouse
        // messages.
        sys::PostMessage(sys::WM_MOUSEMOVE, 0, static_cast<intptr_t>((y << 16) | x));
    };
    sys::ResetMainWindow();
    sys::CreateMainWindow("Quillfray 2", 300, 300, MainWndProc);
    MainWindow.MouseX = MainWindow.MouseY = 0;
    mouseAt(40, 50);
    EXPECT_EQ(LoadingMessagePump("a.pak", 0, 10), 0);
    EXPECT_EQ(MainWindow.MouseX, 0);  // not loading: the main loop takes the message later
    sys::Message m;
    // Takes the unhandled mouse message out without dispatching it, so the passes below see only
    // their own. GetMessage is called only after PeekMessage has found something.
    while (sys::PeekMessage(&m) && sys::GetMessage(&m)) {
    }
    Rendering.BackgroundBusy = 1;  // no frame here: only the messages
    for (const int active : {1, 0}) {
        MainWindow.AppActive = active;  // an inactive window still loads
        LevelFlow.LevelLoadPending = 1;
        // The x position is 41 in the first pass and 40 in the second, so a position left from the
        // first cannot satisfy the second.
        mouseAt(40 + active, 50);
        EXPECT_EQ(LoadingMessagePump("a.pak", 1, 10), 0);
        EXPECT_EQ(MainWindow.MouseX, 40 + active);
        EXPECT_EQ(MainWindow.MouseY, 50);
    }
    MainWindow.AppActive = 1;
    Rendering.BackgroundBusy = 0;
    sys::ResetMainWindow();
}

// The loader's waits (the loading screen's end, a deferred level step, the start handshake)
// sleep until the next loading call instead of spinning on the pump, and keep its period: a
// second of the loading screen is its sixty calls and thirty presents in as many pumps.
// A message ends a wait early. On the script clock nothing sleeps and each pump is a
// millisecond of that clock, so seventeen pumps make a call, as before.
struct WaitingPumpRecord {
    // The clock time in nanoseconds of each run of FrameCallback.
    std::vector<int64_t> calls;
    int presents = 0;
    // The lengths the pump asked for, not the time that passed: an interrupted wait is listed in
    // full.
    std::vector<uint64_t> waits;
    bool messageDuringWait = false;
} g_pumpRecord;

// Signed, so that two readings can be subtracted and compared with the signed period.
int64_t ClockNs() {
    return static_cast<int64_t>(sys::MonotonicNs());
}

TEST_F(LevelFlowTest, TheLoadersWaitSleepsUntilTheNextLoadingCall) {
    constexpr int64_t kSecond = 1'000'000'000;
    // Kept to be put back at the end, since the timer rate is shared with other tests.
    const int64_t tscRate = Timers.TscTicksPerSecond;
    sys::ResetManualClock();
    Timers.TscTicksPerSecond = kSecond;  // the manual counter: ticks are nanoseconds
    ResetFramePacing();
    ASSERT_EQ(SetFrameRate(60), 1);
    g_pumpRecord = WaitingPumpRecord{};
    PacingDisplay.presentFrame = [](int) {
        g_pumpRecord.presents += 1;
        return 0;
    };
    FrameCallback = [] { g_pumpRecord.calls.push_back(ClockNs()); };
    // Stands in for the real sleep: it moves the manual clock on by the time asked for, or by half
    // of it when a message is to arrive, and the message flag then clears itself.
    LoadingIdleWait = [](uint64_t ns) {
        g_pumpRecord.waits.push_back(ns);
        // A key press half-way ends that wait there.
        sys::AdvanceManualClock(g_pumpRecord.messageDuringWait ? ns / 2 : ns);
        g_pumpRecord.messageDuringWait = false;
    };
    sys::ResetMainWindow();
    sys::CreateMainWindow("Quillfray 2", 300, 300, MainWndProc);
    MainWindow.AppActive = 1;
    LevelFlow.LevelLoadPending = 1;
    Pacing.LoadingPacing = 1;

    const int64_t start = ClockNs();
    int pumps = 0;
    // A pump that spins would stand on the manual clock: the bound ends it.
    while (g_pumpRecord.calls.size() < 61 && pumps < 1000) {
        if (pumps == 30) g_pumpRecord.messageDuringWait = true;
        LoadingWaitPump();
        ++pumps;
    }
    ASSERT_LT(pumps, 1000) << "the wait spins";
    EXPECT_EQ(pumps, 62);  // one a call, and one more for the message
    // A period is 1,000,000,000 / 60 in whole nanoseconds, 16,666,666, so sixty of them are 40
    // short of a full second; comparing with kSecond itself would fail.
    EXPECT_EQ(ClockNs() - start, 60 * (kSecond / 60));
    // One present for every second loading call.
    EXPECT_EQ(g_pumpRecord.presents, 30);
    for (size_t i = 1; i < g_pumpRecord.calls.size(); ++i)
        EXPECT_EQ(g_pumpRecord.calls[i] - g_pumpRecord.calls[i - 1], kSecond / 60) << i;
    const uint64_t period = kSecond / 60;
    int halves = 0;
    // The interrupted wait asked for 16,666,666 and got 8,333,333, so the next one asks for the
    // 8,333,333 left. That keeps the calls evenly spaced across the message.
    for (uint64_t ns : g_pumpRecord.waits) {
        EXPECT_TRUE(ns == period || ns == period - period / 2) << ns;
        halves += ns != period;
    }
    EXPECT_EQ(halves, 1) << "after the message the wait takes what was left";

    // Inactive, the pump waits on its own; on the script clock nothing sleeps.
    g_pumpRecord = WaitingPumpRecord{};
    MainWindow.AppActive = 0;
    LoadingWaitPump();
    EXPECT_TRUE(g_pumpRecord.waits.empty());
    MainWindow.AppActive = 1;
    sys::UseScriptClock(false);
    for (int k = 0; k < 170; ++k) LoadingWaitPump();
    EXPECT_TRUE(g_pumpRecord.waits.empty());
    // 170 pumps of one millisecond each are about 10.2 periods of 16.7 ms; the tolerance of one
    // call allows for where the first one falls.
    EXPECT_NEAR(static_cast<double>(g_pumpRecord.calls.size()), 10.0, 1.0);

    sys::EndScriptClock();
    // The hooks and clocks are global, so each is put back here; otherwise later tests would go on
    // writing to g_pumpRecord and run on the manual clock.
    LoadingIdleWait = WaitForMessageOrTime;
    PacingDisplay = DefaultPacingDisplayHooks();
    FrameCallback = nullptr;
    LevelFlow.LevelLoadPending = 0;
    ResetFramePacing();
    sys::ResetMainWindow();
    sys::ResetManualClock();
    Timers.TscTicksPerSecond = tscRate;
}

TEST_F(LevelFlowTest, TheSessionLoadsItsAssetsThenTheMenuSceneBehindTheLoadingScreen) {
    // Static so that the hooks can reach it without a capture; it outlives the test body and is
    // therefore emptied first.
    static std::vector<std::string> order;
    order.clear();
    LoadGameplayAssetsCall = [] {
        order.push_back("assets");
        // Checked inside the hooks because the pending mark is gone when StartGameSession returns.
        EXPECT_EQ(LevelFlow.LevelLoadPending, 1);
        EXPECT_EQ(App.AppState, kStateLoading);
        EXPECT_EQ(Pacing.LoadingPacing, 1);
    };
    LoadLevelCall = [](const char* base) {
        order.push_back(base);
        EXPECT_EQ(LevelFlow.LevelLoadPending, 1);
        EXPECT_EQ(Play.LevelNumber.load(), kMenuSceneLevel);
    };
    Profile.SettingsBlock.highestLevel = 9;
    StartGameSession();
    EXPECT_EQ(order, (std::vector<std::string>{"assets", "level12"}));
    EXPECT_EQ(LevelFlow.LevelLoadPending, 0);
    // The stored 9 is above the limit, so starting the session also applies the clamp to 6.
    EXPECT_EQ(Profile.SettingsBlock.highestLevel, 6);
    EXPECT_EQ(MainWindow.MouseX, 200);
    EXPECT_EQ(MainWindow.MouseY, 300);
    EXPECT_EQ(Scoring.HotStreakDecay.load(), 3);
    // The menu pictures' sprite decodes into its own buffer.
    EXPECT_EQ(MenuPictureSprite.decodeBuffer, MenuPictureBuffer.data());
    // The sprite counts its buffer in units of two bytes, so 104000 bytes are 52000 words.
    EXPECT_EQ(MenuPictureSprite.decodeBufferWords * 2, kMenuPictureBufferBytes);
    EXPECT_EQ(kMenuPictureBufferBytes, 104000u);
    EXPECT_EQ(MenuPictureSprite.rowLength, 321);
    EXPECT_EQ(MenuPictureSprite.surfaceHeight, 146);
    EXPECT_EQ(MenuPictureSprite.surfaceIndex, -1);
}

}  // namespace
