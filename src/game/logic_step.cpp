/*
 * Drives the game's logic from GameLogicFrame, which counts the call, deals with display resets,
 * finished fades and loading, then runs one or more fixed steps through OneStep. OneStep moves the
 * clocks, handles menus and the boss key, hands a game in play to PlayStep, and polls the input
 * that the next step will use. PlayStep reads keys, applies the events collected so far, updates
 * the elements, and passes on the events this step raised. The parts share global state rather
 * than arguments, so the order of the calls carries the meaning. Scope objects in GameLogicFrame
 * close the lockstep step, hold the quit fade and run the after-call hook however the call ends.
 */
#include "game/logic_step.h"

LogicStepState LogicStep;

LogicCallHook AfterLogicCall = nullptr;
LogicCallHook BeforeLogicCall = nullptr;

#include <climits>

#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/fire_input.h"
#include "game/game_clock.h"
#include "game/game_events.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/lockstep.h"
#include "game/play_rules.h"
#include "game/respawn.h"
#include "game/scene_draw.h"
#include "game/scoring.h"
#include "game/star_fields.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/display.h"
#include "graphics/film_player.h"
#include "graphics/frame_pacing.h"
#include "level/level_layers.h"
#include "net/game_messages.h"
#include "net/session.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"
#include "sys/dialog.h"
#include "sys/window.h"

LogicStepInput DefaultLogicInput() {
    return LogicStepInput{KeyDown, KeyPressed, PollInput};
}
LogicStepInput LogicInput = DefaultLogicInput();

int BoundKey(int slot) {
    return Profile.SettingsBlock.keyCodes[slot];
}

namespace {

// Reads the flag anew on each use, so a freeze or thaw made partway through a step counts for the
// tests that follow it in the same step.
bool Frozen() {
    return StepClocks.WorldFrozen.load() != 0;
}
// Goes through the LogicInput table instead of calling KeyDown directly; a key read that bypassed
// the table would not see a scripted keyboard.
uint8_t Held(int code) {
    return LogicInput.keyDown(code);
}
uint8_t Pressed(int code) {
    return LogicInput.keyPressed(code);
}
int LocalSlot() {
    return NormalizePlayerSlot(SessionRoles.LocalPlayerSlot);
}

void OpenMenu(const char* section) {
    MenuScreen::Open(Startup.ScreenWidth, Startup.ScreenHeight, Menu.MenuFileName, &FontsA,
                     section);
}

// The fade's action; true when the call ends with it.
bool RunFadeAction() {
    if (App.FadeTarget == kFadeTargetQuit) {
        // Set before the close message is posted, so the flag is already there when that message
        // is handled.
        MainWindow.QuitConfirmed = 1;
        sys::PostMessage(sys::WM_CLOSE, 0, 0);
        return true;
    }
    if (App.FadeTarget == 1) ReturnToMainMenu();
    if (App.FadeTarget == 2) EnterMainMenu();
    if (App.FadeTarget == 3) LeaveToMainMenu();
    if (App.FadeTarget == 4) LoadNextDemoLevel();
    if (App.FadeTarget == 5) {
        // Loading a level ends the call, as quitting does. The other targets return false, and the
        // rest of the call runs on with whatever state the action left.
        LoadAndBeginLevel();
        return true;
    }
    if (App.FadeTarget == 6) StartIdleDemo();
    return false;
}

void Bootstrap() {
    // Counts calls, not time: the first ten only raise the counter and the eleventh does the work.
    // Setting SessionBuilt below is what stops GameLogicFrame from coming here again.
    App.BootstrapDelay += 1;
    if (App.BootstrapDelay <= 10) return;
    LoadHudSprites();
    App.LoadingScreenStarted = 1;
    App.AppState = kStateLoading;
    App.SessionBuilt = 1;
    StartGameSession();
    GoToMainMenu();
    MenuCommands.MainMenuShown = 1;
    MenuCommands.MenuIdleDeadline = StepClocks.UiTick + MenuCommands.MenuIdleTimeout;
    StepClocks.WorldFrozen = 1;
    MenuCommands.MainMenuMode = 1;
    OpenMenu("Menu_00");
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
    MenuCommands.MenuInput = kInputShow;
}

void DebugKeys() {
    bool chord = true;
    // All chord keys must be down in the same step. Once DebugKeysOn is set, the chord can be
    // released, and the commands below need only left Ctrl and their letter.
    for (int key : kDebugChordKeys) chord = chord && Held(key) != 0;
    if (chord && !LogicStep.DebugKeysOn) {
        LogicStep.DebugKeysOn = 1;
        PlayGameplaySound("MENUITEM0.WAV");
        PlayGameplaySound("UBOTBONUS.WAV");
    }
    if (!LogicStep.DebugKeysOn || !Held(kKeyLeftCtrl)) return;
    if (Pressed(kKeyLetterE)) {
        LogicStep.EggDamageOn = 0;
        PlayGameplaySound("UBOTBONUS.WAV");
    }
    if (Pressed(kKeyLetterC)) {
        LevelFlow.LevelClockRunning = 0;
        StopAlarm();
        PlayGameplaySound("UBOTBONUS.WAV");
    }
    if (Pressed(kKeyLetterA)) {
        for (int w = 2; w <= 6; ++w) {
            WeaponPanel::SetClips(w, 9);
            PlayWeaponSelectSound(w);
        }
    }
}

// Takes the key in play, in the main menu and in the boss-key state itself. It shares
// PauseKeyDeadline with the pause key, so using either one blocks both: pressed at count 100, the
// deadline is 160 and the next press is taken from 161 on.
void BossKey() {
    if (!Pressed(BoundKey(kKeySlotBossKey)) ||
        StepClocks.KeyDebounceCount <= LogicStep.PauseKeyDeadline)
        return;
    if (App.AppState != kStatePlaying && App.AppState != kStateMainMenu &&
        App.AppState != kStateBossKey)
        return;
    LogicStep.PauseKeyDeadline = StepClocks.KeyDebounceCount + 60;
    // Leaving asks for an unpause only when WasPausedBeforeBossKey is 0, so a pause the player had
    // already made outlasts the boss key.
    if (App.AppState == kStateBossKey) {
        LeaveBossKey();
        if (!LogicStep.WasPausedBeforeBossKey) QueuePauseEvent(SessionRoles.LocalPlayerSlot, 0, 0);
    } else {
        EnterBossKey();
        QueuePauseEvent(SessionRoles.LocalPlayerSlot, 1, 0);
        LogicStep.WasPausedBeforeBossKey = GameEvents.PlayerPaused[LocalSlot()] != 0;
    }
    LoadBackgroundPicture();
}

// `fire`: the step's fire input, which the weapon chooser's click holds down.
void PlayStep(FireInputValues& fire) {
    UpdateDecalFrames();

    const LevelLayer& main = LayerTables.LevelLayers[LayerTables.MainLayer];
    // The previous camera is kept in pixels, the scroll in tenths: the move in pixels keeps the
    // trail fixed on the scene.
    const int cameraX = static_cast<int>(main.scrollX / 10.0f);
    const int cameraY = static_cast<int>(main.scrollY / 10.0f);
    // Each field gets the old camera minus the new one. With scrollX going from 1200 to 1234, the
    // pixels go from 120 to 123 and the field gets -3. Both positions are cut to whole pixels
    // before subtracting, so the fractions do not add up to a drift over many steps.
    for (StarField& field : StarFieldSet.StarFields)
        field.StarFieldUpdate(LogicStep.StarCameraX - cameraX, LogicStep.StarCameraY - cameraY);
    LogicStep.StarCameraX = cameraX;
    LogicStep.StarCameraY = cameraY;

    if (SmokePuffsActive()) UpdateSmokePuffs();

    if (Play.SinglePlayerFlag) {
        RunLevelEndTest();
    } else {
        if (StepClocks.UiTick > 10 && !MainWindow.FrameRateApplied) {
            MainWindow.FrameRateApplied = 1;
            SetFrameRate(60);
        }
        // The unpause of a player who left, which the network thread only marks.
        ServicePlayerLeft();
        // CountLogicCall raises this flag and only a network step in play takes it down, so a
        // check that falls due in another state waits here until play goes on.
        if (LogicStep.StatusCheckDue) {
            LogicStep.StatusCheckDue = 0;
            // In lockstep a silent peer is the one whose marks stop; the replies' timing must
            // not end a game on a call of its own.
            if (!LockstepActive()) CheckStatusReplies(1);
            SendStatusRequests();
        }
    }

    StartLevelIfPending();

    if (!Held(kKeyLeftCtrl) && !Held(kKeyLeftShift) && !Frozen() && !LevelFlow.DemoActive) {
        for (int w = 1; w <= 6; ++w) {
            // The weapon slots follow one another in the key table: weapon 1 is slot 13 and weapon
            // 6 is slot 18. The weapon already in hand is skipped, so pressing its key requests
            // nothing.
            if (Pressed(BoundKey(kKeySlotWeapon1 + w - 1)) && Weapons.CurrentWeapon != w)
                RequestWeaponSwitch(w);
        }
    }

    const int slot = LocalSlot();
    // Escape first closes an open weapon chooser and does nothing else in that step. The in-game
    // menu opens only when no menu, demo, statistics panel, pause or level-end lock stands in the
    // way.
    if (SceneEffects.LevelStartFadeTicks.load() <= 0 && Pressed(kKeyEscape)) {
        if (Panels.WeaponChooserOpen) {
            CloseWeaponChooser();
        } else if (!MenuCommands.MainMenuShown && !LevelFlow.DemoActive &&
                   !Panels.LevelStatsActive && !GameEvents.PlayerPaused[slot] &&
                   !Panels.LevelEndLock) {
            MenuCommands.MainMenuShown = 1;
            MenuCommands.MainMenuMode = 0;
            QueuePauseEvent(SessionRoles.LocalPlayerSlot, 1, 0);
            OpenMenu("iMenu_00");
            PacingFlags.RefreshMeasurePending = 1;
            MainWindow.FrameRateApplied = 0;
        }
    }

    // A network game takes the pause key only once the level clock is past 3, unless the world is
    // already frozen; single player has no such delay.
    if (Pressed(BoundKey(kKeySlotPause)) && !MenuCommands.MainMenuShown &&
        !Panels.WeaponChooserOpen && !LevelFlow.DemoActive && !Panels.LevelEndLock &&
        (Play.SinglePlayerFlag || LevelFlow.LevelClock.load() > 3 || Frozen()) &&
        StepClocks.KeyDebounceCount > LogicStep.PauseKeyDeadline) {
        LogicStep.PauseKeyDeadline = StepClocks.KeyDebounceCount + 60;
        const bool wasRunning = GameEvents.PlayerPaused[slot] == 0;
        // The key only queues the change. PlayerPaused is read beforehand to choose the direction,
        // and the banner follows that same choice instead of waiting for the event to be applied.
        QueueLocalEvent(iChangePauseState, slot, wasRunning ? 1 : 0, 0);
        ScreenBanner::Run(wasRunning ? BannerShow(kBannerPause) : kInputFlyOut);
    }

    MoveLayers();
    // The weapon stage gets the fire input by reference and may change it, so it has to run before
    // the trigger latches, which read the same values.
    RunWeaponStage(fire);

    SyncNetworkPauseBanner();
    if (Frozen()) {
        RunScreenBanner(0);
        if (Panels.LevelStatsActive) PollLevelStats();
    } else {
        PollScreenPanels();
    }

    RunTriggerLatches(fire);

    // Received events join the queue before it is applied, and the elements update afterwards, so
    // they see the results. Events raised locally in this step are merged only further down, and
    // so take effect with the next step's ApplyEvents.
    MergeReceivedEvents();
    ApplyEvents();
    UpdateAllElements();

    // A step that did not move GameTick still applies events and updates elements, but the tick
    // rules and level scripts are left out so they run at most once per tick.
    if (StepClocks.FrameAdvanced) {
        RunTickRules();
        RunLevelScripts();
    }

    if (Combos.MascotLookTimer > 0) Combos.MascotLookTimer -= 1;
    if (HitTests.SplashPending) UpdateSplash();

    // Local events go both to this copy's own queue and to the other players. The queue may be
    // emptied only after both calls have read it; left full, its events would be applied and sent
    // again next step.
    MergeLocalEvents();
    SendEvents(false);
    GameEvents.LocalQueue.count = 0;

    UpdateEarthquake();
}

// The fire input of the next step, from the bindings and what is held after the poll.
FireInputValues MapFireInputs() {
    if (App.AppState != kStatePlaying)
        return {MainWindow.LeftButtonHeld, MainWindow.RightButtonHeld};
    const int primary = BoundKey(kKeySlotPrimaryFire);
    const int secondary = BoundKey(kKeySlotSecondaryFire);
    // A binding is either a key or a mouse button. For primary fire, code 1 means the left button
    // and other button codes the right; for secondary fire, code 2 means the right button and
    // others the left.
    return {FireInput.PrimaryFireIsKey
                ? Held(primary)
                : (primary == 1 ? MainWindow.LeftButtonHeld : MainWindow.RightButtonHeld),
            FireInput.SecondaryFireIsKey
                ? Held(secondary)
                : (secondary == 2 ? MainWindow.RightButtonHeld : MainWindow.LeftButtonHeld)};
}

void OneStep() {
    LogicStepsRun.fetch_add(1, std::memory_order_relaxed);
    // The tick stands still while the world is frozen or the step is held, except that the level
    // statistics keep it moving. FrameAdvanced then tells the rest of the step whether this one
    // counts as a new tick.
    if ((!Frozen() && !StepClocks.HoldingStep) || Panels.LevelStatsActive) StepClocks.GameTick += 1;
    StepClocks.FrameAdvanced = StepClocks.GameTick != StepClocks.LastStepTick ? 1 : 0;
    StepClocks.LastStepTick = StepClocks.GameTick;

    // Cleared on each step, because MapFireInputs fills the values again from the held buttons at
    // the end of the step before.
    if (Panels.LevelEndLock) FireInput.FireInputs = {0, 0};

    if (App.AppState == kStateIntroFilms) {
        if ((Pressed(kKeyEscape) || MainWindow.LeftButtonHeld) &&
            StepClocks.LogicCallCount >
                static_cast<uint64_t>(App.FilmSkipAfter < 0 ? 0 : App.FilmSkipAfter)) {
            // A skip at call 500 sets the limit to 560, so the next one is taken from call 561,
            // and one long press does not run through several films. The sum is capped because the
            // field is an int, and a negative limit counts as 0 before the unsigned comparison.
            FilmClose();
            const uint64_t after = StepClocks.LogicCallCount + 60;
            App.FilmSkipAfter = after > INT_MAX ? INT_MAX : static_cast<int>(after);
            App.FilmsSkipped = 1;
        }
    } else if (App.AppState == kStateLoading) {
        StepClocks.WorldFrozen = 0;
    }

    if (App.AppState != kStateBossKey) {
        HandleMenuCommand();
        PollHighScoreBoard();
    }

    StepClocks.UiTick += 1;

    if (MenuCommands.MainMenuMode && App.AppState == kStateMainMenu) {
        // The menu scene counts each step as a new tick, even one where GameTick stood still.
        StepClocks.FrameAdvanced = 1;
        if (Play.LevelNumber == kMenuSceneLevel) StepClocks.WorldFrozen = 0;
        // The menu scene's decisions (re-entries, turns) and the pointer's effect on it act as in
        // play, a step later; unapplied, its hens left for good and the queues filled. Nothing
        // of it goes to other players.
        ApplyEvents();
        UpdateAllElements();
        MergeLocalEvents();
        GameEvents.LocalQueue.count = 0;
        if (SceneEffects.LevelStartFadeTicks.load() <= 0) DriftSkyLayers();
    }

    BossKey();

    if (LevelStart.SnowCycle > 0) {
        // The position within the repeating cycle: with a cycle of 1000, tick 2300 gives 300. Snow
        // falls strictly between the two bounds of either window, so a position equal to a bound
        // is dry. A cycle of 0 skips this and leaves SnowFalling as it is.
        const int64_t x =
            static_cast<int64_t>(StepClocks.GameTick % static_cast<uint64_t>(LevelStart.SnowCycle));
        LevelStart.SnowFalling =
            ((x > LevelStart.SnowWindows[0] && x < LevelStart.SnowWindows[1]) ||
             (x > LevelStart.SnowWindows[2] && x < LevelStart.SnowWindows[3]))
                ? 1
                : 0;
    }

    if (App.AppState == kStatePlaying) {
        PlayStep(FireInput.FireInputs);
    } else {
        if (!Frozen()) PollScreenPanels();
        // Outside play no trigger latches run, so the latch simply follows the primary input and
        // already matches the button when play begins.
        FireInput.FireLatch = FireInput.FireInputs[0] != 0 ? 1 : 0;
    }

    StepClocks.StepsLeft -= 1;

    if (SessionRoles.NetSessionLost) OpenGameOver();

    // Input is polled at the end, so each step works on what was read after the one before it. The
    // mapping must come second, since it reads the buttons and keys the poll has just brought up
    // to date.
    LogicInput.pollInput();
    FireInput.FireInputs = MapFireInputs();
}

void DrawDebugLines() {
    if (!LogicStep.DebugKeysOn || !Held(kKeyMain7) || !Held(kKeyMain9)) return;
    DrawDebugText(200, 5, "Chick: %d", TargetsStillListed());
    DrawDebugText(200, 20, "Elem.: %d", ElementsInPlay());
    DrawDebugText(200, 35, "Fly = %d", PlayRules.RespawnDue);
    // Subtracted as signed values, so a deadline already past shows as a negative number instead
    // of a huge one. A deadline of 600 at tick 480 leaves 120 and prints 2.
    const int64_t left =
        static_cast<int64_t>(Respawn.KillerDeadline) - static_cast<int64_t>(StepClocks.GameTick);
    DrawDebugText(10, 0, "TimeFKiller:%d", static_cast<int>(left / 60));
}

// Runs the after-call hook on every way out of a call.
struct AfterCall {
    ~AfterCall() {
        if (AfterLogicCall) AfterLogicCall();
    }
};

// Once the quit was asked for, its fade holds at the start and on every way out of a call:
// the render callback between two calls never sees another state.
void HoldQuitFade() {
    if (!App.QuitRequested || (App.AppState == kStateFading && App.FadeTarget == kFadeTargetQuit))
        return;
    App.AppState = kStateFading;
    App.FadeTarget = kFadeTargetQuit;
}
struct QuitFadeHold {
    QuitFadeHold() { HoldQuitFade(); }
    ~QuitFadeHold() { HoldQuitFade(); }
    QuitFadeHold(const QuitFadeHold&) = delete;
    QuitFadeHold& operator=(const QuitFadeHold&) = delete;
};

// A network game's lockstep step spans the whole call, whichever way it ends.
struct LockstepCall {
    LockstepCall() { LockstepCallBegins(); }
    ~LockstepCall() { LockstepCallEnds(); }
    LockstepCall(const LockstepCall&) = delete;
    LockstepCall& operator=(const LockstepCall&) = delete;
};

// The steps of GameLogicFrame that stand alone.

// Every call counts, the network's frames too; a client's status is checked every 100 frames.
void CountLogicCall() {
    StepClocks.LogicCallCount += 1;
    StepClocks.KeyDebounceCount += 1;
    LogicStep.NetFrameCounter += 1;
    if (!Play.SinglePlayerFlag && LogicStep.NetFrameCounter % 100 == 0)
        LogicStep.StatusCheckDue = 1;
    // What a client's status replies say, read on the network thread.
    NetMessages.ClientPlayStatus = App.AppState == kStatePlaying ? kStatusPlaying : kStatusWaiting;
}

// Alt+Return: the display made again in its mode, the panels' background kept, the refresh
// rate measured again.
void ResetDisplayNow() {
    LogicStep.DisplayChanging = 1;
    if (App.AppState == kStateLevelPanels) SaveBackground();
    ChangeDisplayMode(0, 0, 0);
    LogicStep.DisplayChanging = 0;
    MainWindow.DisplayResetPending = 0;
    LogicStep.LogicGuard = 0;
    RequestRefreshMeasure();
}

// While a level loads: the loading screen moves, input is read, and a network game's events
// keep flowing while the players gather.
void LoadingCall() {
    LoadingScreen::Animate();
    LogicStep.LogicGuard = 0;
    LogicInput.pollInput();
    // The loading state never reaches OneStep, so the poll above and this exchange stand in for
    // it, in the same order as in play: received events, apply, local events, send.
    if (!Play.SinglePlayerFlag && GameEvents.WaitingForStart) {
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(true);
        // Sent once: they must not go out again with the next loading call.
        GameEvents.LocalQueue.count = 0;
    }
}

// The sounds pause while the world is frozen and resume when it thaws.
void PauseSoundsWithFreeze() {
    // SoundsPausedByFreeze remembers which side was acted on last, so pausing and resuming happen
    // once per change and not on every call.
    if (Frozen() && !LogicStep.SoundsPausedByFreeze) {
        LogicStep.SoundsPausedByFreeze = 1;
        PauseAllSounds();
    } else if (!Frozen() && LogicStep.SoundsPausedByFreeze) {
        LogicStep.SoundsPausedByFreeze = 0;
        ResumeAllSounds();
    }
}

// The crosshair follows the mouse in play; the camera scrolls where a demo or the menu scene
// asks it to.
void SteerOrScroll() {
    if (!MenuCommands.MainMenuShown && CameraMotion.CameraScrollRequest == 0 &&
        App.AppState != kStateMainMenu && App.AppState != kStateLoading &&
        App.AppState != kStateLevelPanels && !Frozen())
        SteerCrosshair();

    if (CameraMotion.CameraScrollRequest != 0 &&
        (LevelFlow.DemoActive || Play.LevelNumber == kMenuSceneLevel)) {
        if (CameraMotion.CameraScrollRequest == 1) ScrollCameraLeft();
        if (CameraMotion.CameraScrollRequest == 2) ScrollCameraRight();
    }
}

}  // namespace

void GameLogicFrame() {
    // Declared first so that it is destroyed last: the lockstep step closes, then the quit fade is
    // put back, and only then does the hook run and see the final state.
    AfterCall afterCall;
    if (BeforeLogicCall) BeforeLogicCall();
    const QuitFadeHold quitFade;
    // Opened before the early returns below, so a call that only resets the display or animates
    // loading still ends with its step messages. A return placed above this line would leave the
    // peers without a mark for that call.
    const LockstepCall step;

    // What the network threads had the dialogs show, before the step reads them.
    sys::DialogApplyPosts();

    CountLogicCall();

    // Done ahead of the early returns, so the music channels are also updated during loading and
    // on a call that resets the display.
    if (Profile.SettingsBlock.musicVolume > 0 && App.AppState != kStateBossKey) {
        UpdateMusicChannel5();
        UpdateMusicChannel6();
    }

    if (MainWindow.DisplayResetPending) {
        ResetDisplayNow();
        return;
    }

    if (App.AppState == kStateFading && LevelFlow.FadeStep >= 32 && RunFadeAction()) return;

    if (App.AppState == kStateLoading) {
        LoadingCall();
        return;
    }

    if (LogicStep.LogicGuard) return;
    // Keeps a call that starts while another is still running from stepping the game twice; it
    // stops at the test above. Each way out below this line has to clear the guard, or later calls
    // would stop there too.
    LogicStep.LogicGuard = 1;

    if (MainWindow.IntroFilmsDone && !App.SessionBuilt) Bootstrap();

    if (Play.SinglePlayerFlag) DebugKeys();

    UpdateCursorInWindow();
    if (LogicStep.DisplayChanging) {
        LogicStep.LogicGuard = 0;
        return;
    }

    PauseSoundsWithFreeze();
    SteerOrScroll();

    UpdateBossPhases();

    // Compares the timer's ticks with the game's own to decide how many steps this call owes.
    // HeldLastCall must still hold the previous call's value here, so it is updated only after the
    // decision.
    const CatchUpDecision d = DecideCatchUp(StepClocks.TimerTicks.load(), StepClocks.GameTick,
                                            Frozen(), StepClocks.HeldLastCall);
    StepClocks.TimeScale = d.timeScale;
    StepClocks.HoldingStep = d.holding;
    StepClocks.CatchUp = d.catchUp;
    StepClocks.StepCount = d.stepCount;
    StepClocks.HeldLastCall = StepClocks.HoldingStep;
    StepClocks.StepsLeft = StepClocks.StepCount;

    // At least one step runs whatever StepCount says. Further ones follow only while CatchUp is
    // set, and OneStep lowers StepsLeft to end the loop.
    do {
        OneStep();
    } while (StepClocks.CatchUp && StepClocks.StepsLeft > 0);

    if (App.AppState == kStatePlaying) {
        PlayAmbientSound();
        WeaponPanel::Update(0);
        CountTargetsLeft();
        DrawDebugLines();
    }

    LogicStep.LogicGuard = 0;
}

// Clears only the note and resumes nothing. If the world is still frozen, the next call that gets
// as far as PauseSoundsWithFreeze pauses the sounds again.
void ResetFreezeSoundPause() {
    LogicStep.SoundsPausedByFreeze = 0;
}

void RestartNetFrameCounter() {
    // Starting at 1 puts the first status check 99 calls later, when the counter reaches 100.
    LogicStep.NetFrameCounter = 1;
}

void ResetLevelTicks() {
    StepClocks.GameTick = 0;
    StepClocks.UiTick = 0;
    StepClocks.LogicCallCount = 0;
    StepClocks.KeyDebounceCount = 0;
    StepClocks.LastStepTick = 0;
    StepClocks.TimerTicks = 0;
    // Deadlines have to go back together with the clocks they are compared with. A
    // PauseKeyDeadline left at 5000 with KeyDebounceCount at 0 would block the pause and boss keys
    // for 5000 calls.
    Weapons.WeaponSwitchDeadline = 0;
    LogicStep.PauseKeyDeadline = 0;
    Scoring.AutoHitDeadline = 0;
    GameClock.RecipeTimer1.store(120);
    GameEvents.FlushCounter = 0;
    CameraMotion.AmbientDeadline = 300;
    ResetElementTimers();
}

void ResetLogicStepState() {
    // Whole structs are replaced by fresh ones, so a field added to them later is reset here
    // through its default. The MainWindow flags are cleared one by one, since the rest of that
    // struct is left alone.
    App = ApplicationState{};
    StepClocks = StepClockState{};
    FireInput = FireInputState{};
    LogicStep = LogicStepState{};
    MainWindow.FrameRateApplied = MainWindow.QuitConfirmed = MainWindow.DisplayResetPending = 0;
    MainWindow.IntroFilmsDone = 0;
    LogicInput = DefaultLogicInput();
    AfterLogicCall = nullptr;
}
