#include "game/logic_step.h"

int AppState = 0;
int FadeTarget = 0;
uint8_t QuitRequested = 0;

uint64_t LogicCallCount = 0;
uint64_t KeyDebounceCount = 0;
uint64_t GameTick = 0;
uint64_t UiTick = 0;
std::atomic<uint64_t> LogicStepsRun{0};
std::atomic<uint64_t> TimerTicks{0};
std::atomic<uint8_t> WorldFrozen{0};
float TimeScale = 1.0f;
uint8_t CatchUp = 0;
int StepCount = 0;
int StepsLeft = 0;
uint8_t HoldingStep = 0;
uint8_t HeldLastCall = 0;
uint64_t LastStepTick = 0;
uint8_t FrameAdvanced = 0;
uint8_t LogicGuard = 0;
int NetFrameCounter = 0;
uint8_t StatusCheckDue = 0;

uint8_t DisplayChanging = 0;

uint8_t SessionBuilt = 0;
int BootstrapDelay = 0;
uint8_t LoadingScreenStarted = 0;

uint64_t PauseKeyDeadline = 0;
uint8_t WasPausedBeforeBossKey = 0;
uint8_t DebugKeysOn = 0;
uint8_t EggDamageOn = 0;
uint8_t SoundsPausedByFreeze = 0;
int FilmSkipAfter = 0;
uint8_t FilmsSkipped = 0;
std::array<int, 2> FireInputs{};
uint8_t FireLatch = 0;
uint8_t ReloadLatch = 0;
uint8_t PrimaryFireIsKey = 0;
uint8_t SecondaryFireIsKey = 0;

LogicCallHook AfterLogicCall = nullptr;
LogicCallHook BeforeLogicCall = nullptr;

#include <climits>

#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/element_update.h"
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

int StarCameraX = 0;
int StarCameraY = 0;

int BoundKey(int slot) {
    return SettingsBlock.keyCodes[slot];
}

namespace {

bool Frozen() {
    return WorldFrozen.load() != 0;
}
uint8_t Held(int code) {
    return LogicInput.keyDown(code);
}
uint8_t Pressed(int code) {
    return LogicInput.keyPressed(code);
}
int LocalSlot() {
    return NormalizePlayerSlot(LocalPlayerSlot);
}

void OpenMenu(const char* section) {
    MenuScreen::Open(ScreenWidth, ScreenHeight, MenuFileName, &FontsA, section);
}

// The fade's action; true when the call ends with it.
bool RunFadeAction() {
    if (FadeTarget == kFadeTargetQuit) {
        QuitConfirmed = 1;
        sys::PostMessage(sys::WM_CLOSE, 0, 0);
        return true;
    }
    if (FadeTarget == 1) ReturnToMainMenu();
    if (FadeTarget == 2) EnterMainMenu();
    if (FadeTarget == 3) LeaveToMainMenu();
    if (FadeTarget == 4) LoadNextDemoLevel();
    if (FadeTarget == 5) {
        LoadAndBeginLevel();
        return true;
    }
    if (FadeTarget == 6) StartIdleDemo();
    return false;
}

void Bootstrap() {
    BootstrapDelay += 1;
    if (BootstrapDelay <= 10) return;
    LoadHudSprites();
    LoadingScreenStarted = 1;
    AppState = kStateLoading;
    SessionBuilt = 1;
    StartGameSession();
    GoToMainMenu();
    MainMenuShown = 1;
    MenuIdleDeadline = UiTick + MenuIdleTimeout;
    WorldFrozen = 1;
    MainMenuMode = 1;
    OpenMenu("Menu_00");
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
    MenuInput = kInputShow;
}

void DebugKeys() {
    bool chord = true;
    for (int key : kDebugChordKeys) chord = chord && Held(key) != 0;
    if (chord && !DebugKeysOn) {
        DebugKeysOn = 1;
        PlayGameplaySound("MENUITEM0.WAV");
        PlayGameplaySound("UBOTBONUS.WAV");
    }
    if (!DebugKeysOn || !Held(kKeyLeftCtrl)) return;
    if (Pressed(kKeyLetterE)) {
        EggDamageOn = 0;
        PlayGameplaySound("UBOTBONUS.WAV");
    }
    if (Pressed(kKeyLetterC)) {
        LevelClockRunning = 0;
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

void BossKey() {
    if (!Pressed(BoundKey(kKeySlotBossKey)) || KeyDebounceCount <= PauseKeyDeadline) return;
    if (AppState != kStatePlaying && AppState != kStateMainMenu && AppState != kStateBossKey)
        return;
    PauseKeyDeadline = KeyDebounceCount + 60;
    if (AppState == kStateBossKey) {
        LeaveBossKey();
        if (!WasPausedBeforeBossKey) QueuePauseEvent(LocalPlayerSlot, 0, 0);
    } else {
        EnterBossKey();
        QueuePauseEvent(LocalPlayerSlot, 1, 0);
        WasPausedBeforeBossKey = PlayerPaused[LocalSlot()] != 0;
    }
    LoadBackgroundPicture();
}

void PlayStep() {
    UpdateDecalFrames();

    const LevelLayer& main = LevelLayers[MainLayer];
    // The previous camera is kept in pixels, the scroll in tenths: the move in pixels keeps the
    // trail fixed on the scene.
    const int cameraX = static_cast<int>(main.scrollX / 10.0f);
    const int cameraY = static_cast<int>(main.scrollY / 10.0f);
    for (StarField& field : StarFieldSet.StarFields)
        field.StarFieldUpdate(StarCameraX - cameraX, StarCameraY - cameraY);
    StarCameraX = cameraX;
    StarCameraY = cameraY;

    if (SmokePuffsActive()) UpdateSmokePuffs();

    if (SinglePlayerFlag) {
        RunLevelEndTest();
    } else {
        if (UiTick > 10 && !FrameRateApplied) {
            FrameRateApplied = 1;
            SetFrameRate(60);
        }
        // The unpause of a player who left, which the network thread only marks.
        ServicePlayerLeft();
        if (StatusCheckDue) {
            StatusCheckDue = 0;
            // In lockstep a silent peer is the one whose marks stop; the replies' timing must
            // not end a game on a call of its own.
            if (!LockstepActive()) CheckStatusReplies(1);
            SendStatusRequests();
        }
    }

    StartLevelIfPending();

    if (!Held(kKeyLeftCtrl) && !Held(kKeyLeftShift) && !Frozen() && !DemoActive) {
        for (int w = 1; w <= 6; ++w) {
            if (Pressed(BoundKey(kKeySlotWeapon1 + w - 1)) && CurrentWeapon != w)
                RequestWeaponSwitch(w);
        }
    }

    const int slot = LocalSlot();
    if (LevelStartFadeTicks.load() <= 0 && Pressed(kKeyEscape)) {
        if (WeaponChooserOpen) {
            CloseWeaponChooser();
        } else if (!MainMenuShown && !DemoActive && !LevelStatsActive && !PlayerPaused[slot] &&
                   !LevelEndLock) {
            MainMenuShown = 1;
            MainMenuMode = 0;
            QueuePauseEvent(LocalPlayerSlot, 1, 0);
            OpenMenu("iMenu_00");
            RefreshMeasurePending = 1;
            FrameRateApplied = 0;
        }
    }

    if (Pressed(BoundKey(kKeySlotPause)) && !MainMenuShown && !WeaponChooserOpen && !DemoActive &&
        !LevelEndLock && (SinglePlayerFlag || LevelClock.load() > 3 || Frozen()) &&
        KeyDebounceCount > PauseKeyDeadline) {
        PauseKeyDeadline = KeyDebounceCount + 60;
        const bool wasRunning = PlayerPaused[slot] == 0;
        QueueLocalEvent(iChangePauseState, slot, wasRunning ? 1 : 0, 0);
        ScreenBanner::Run(wasRunning ? BannerShow(kBannerPause) : kInputFlyOut);
    }

    MoveLayers();
    RunWeaponStage();

    SyncNetworkPauseBanner();
    if (Frozen()) {
        RunScreenBanner(0);
        if (LevelStatsActive) PollLevelStats();
    } else {
        PollScreenPanels();
    }

    RunTriggerLatches();

    MergeReceivedEvents();
    ApplyEvents();
    UpdateAllElements();

    if (FrameAdvanced) {
        RunTickRules();
        RunLevelScripts();
    }

    if (MascotLookTimer > 0) MascotLookTimer -= 1;
    if (HitTests.SplashPending) UpdateSplash();

    MergeLocalEvents();
    SendEvents(false);
    LocalQueue.count = 0;

    UpdateEarthquake();
}

void MapFireInputs() {
    if (AppState != kStatePlaying) {
        FireInputs = {LeftButtonHeld, RightButtonHeld};
        return;
    }
    const int primary = BoundKey(kKeySlotPrimaryFire);
    const int secondary = BoundKey(kKeySlotSecondaryFire);
    FireInputs[0] =
        PrimaryFireIsKey ? Held(primary) : (primary == 1 ? LeftButtonHeld : RightButtonHeld);
    FireInputs[1] =
        SecondaryFireIsKey ? Held(secondary) : (secondary == 2 ? RightButtonHeld : LeftButtonHeld);
}

void OneStep() {
    LogicStepsRun.fetch_add(1, std::memory_order_relaxed);
    if ((!Frozen() && !HoldingStep) || LevelStatsActive) GameTick += 1;
    FrameAdvanced = GameTick != LastStepTick ? 1 : 0;
    LastStepTick = GameTick;

    if (LevelEndLock) FireInputs = {0, 0};

    if (AppState == kStateIntroFilms) {
        if ((Pressed(kKeyEscape) || LeftButtonHeld) &&
            LogicCallCount > static_cast<uint64_t>(FilmSkipAfter < 0 ? 0 : FilmSkipAfter)) {
            FilmClose();
            const uint64_t after = LogicCallCount + 60;
            FilmSkipAfter = after > INT_MAX ? INT_MAX : static_cast<int>(after);
            FilmsSkipped = 1;
        }
    } else if (AppState == kStateLoading) {
        WorldFrozen = 0;
    }

    if (AppState != kStateBossKey) {
        HandleMenuCommand();
        PollHighScoreBoard();
    }

    UiTick += 1;

    if (MainMenuMode && AppState == kStateMainMenu) {
        FrameAdvanced = 1;
        if (LevelNumber == kMenuSceneLevel) WorldFrozen = 0;
        // The menu scene's decisions (re-entries, turns) and the pointer's effect on it act as in
        // play, a step later; unapplied, its hens left for good and the queues filled. Nothing
        // of it goes to other players.
        ApplyEvents();
        UpdateAllElements();
        MergeLocalEvents();
        LocalQueue.count = 0;
        if (LevelStartFadeTicks.load() <= 0) DriftSkyLayers();
    }

    BossKey();

    if (SnowCycle > 0) {
        const int64_t x = static_cast<int64_t>(GameTick % static_cast<uint64_t>(SnowCycle));
        SnowFalling = ((x > SnowWindows[0] && x < SnowWindows[1]) ||
                       (x > SnowWindows[2] && x < SnowWindows[3]))
                          ? 1
                          : 0;
    }

    if (AppState == kStatePlaying) {
        PlayStep();
    } else {
        if (!Frozen()) PollScreenPanels();
        FireLatch = FireInputs[0] != 0 ? 1 : 0;
    }

    StepsLeft -= 1;

    if (NetSessionLost) OpenGameOver();

    LogicInput.pollInput();
    MapFireInputs();
}

void DrawDebugLines() {
    if (!DebugKeysOn || !Held(kKeyMain7) || !Held(kKeyMain9)) return;
    DrawDebugText(200, 5, "Chick: %d", TargetsStillListed());
    DrawDebugText(200, 20, "Elem.: %d", ElementsInPlay());
    DrawDebugText(200, 35, "Fly = %d", RespawnDue);
    const int64_t left = static_cast<int64_t>(KillerDeadline) - static_cast<int64_t>(GameTick);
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
    if (!QuitRequested || (AppState == kStateFading && FadeTarget == kFadeTargetQuit)) return;
    AppState = kStateFading;
    FadeTarget = kFadeTargetQuit;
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

}  // namespace

CatchUpDecision DecideCatchUp(uint64_t timerTicks, uint64_t gameTick, bool frozen,
                              bool heldLastCall) {
    CatchUpDecision d;
    if (timerTicks > gameTick && timerTicks - gameTick > 20 && !frozen) {
        d.catchUp = 1;
        // A clock jump (a peer's clock event) must not stall one call for long.
        const uint64_t steps = (timerTicks - gameTick) / 10;
        d.stepCount = steps > kMaxStepsPerCall ? kMaxStepsPerCall : static_cast<int>(steps);
    } else if (gameTick > timerTicks && gameTick - timerTicks > 10 && !heldLastCall) {
        d.holding = 1;
        d.timeScale = 0.0f;
    }
    return d;
}

namespace {

// The steps of GameLogicFrame that stand alone.

// Every call counts, the network's frames too; a client's status is checked every 100 frames.
void CountLogicCall() {
    LogicCallCount += 1;
    KeyDebounceCount += 1;
    NetFrameCounter += 1;
    if (!SinglePlayerFlag && NetFrameCounter % 100 == 0) StatusCheckDue = 1;
    // What a client's status replies say, read on the network thread.
    ClientPlayStatus = AppState == kStatePlaying ? kStatusPlaying : kStatusWaiting;
}

// Alt+Return: the display made again in its mode, the panels' background kept, the refresh
// rate measured again.
void ResetDisplayNow() {
    DisplayChanging = 1;
    if (AppState == kStateLevelPanels) SaveBackground();
    ChangeDisplayMode(0, 0, 0);
    DisplayChanging = 0;
    DisplayResetPending = 0;
    LogicGuard = 0;
    RequestRefreshMeasure();
}

// While a level loads: the loading screen moves, input is read, and a network game's events
// keep flowing while the players gather.
void LoadingCall() {
    LoadingScreen::Animate();
    LogicGuard = 0;
    LogicInput.pollInput();
    if (!SinglePlayerFlag && WaitingForStart) {
        MergeReceivedEvents();
        ApplyEvents();
        MergeLocalEvents();
        SendEvents(true);
        // Sent once: they must not go out again with the next loading call.
        LocalQueue.count = 0;
    }
}

// The sounds pause while the world is frozen and resume when it thaws.
void PauseSoundsWithFreeze() {
    if (Frozen() && !SoundsPausedByFreeze) {
        SoundsPausedByFreeze = 1;
        PauseAllSounds();
    } else if (!Frozen() && SoundsPausedByFreeze) {
        SoundsPausedByFreeze = 0;
        ResumeAllSounds();
    }
}

// The crosshair follows the mouse in play; the camera scrolls where a demo or the menu scene
// asks it to.
void SteerOrScroll() {
    if (!MainMenuShown && CameraMotion.CameraScrollRequest == 0 && AppState != kStateMainMenu &&
        AppState != kStateLoading && AppState != kStateLevelPanels && !Frozen())
        SteerCrosshair();

    if (CameraMotion.CameraScrollRequest != 0 && (DemoActive || LevelNumber == kMenuSceneLevel)) {
        if (CameraMotion.CameraScrollRequest == 1) ScrollCameraLeft();
        if (CameraMotion.CameraScrollRequest == 2) ScrollCameraRight();
    }
}

}  // namespace

void GameLogicFrame() {
    AfterCall afterCall;
    if (BeforeLogicCall) BeforeLogicCall();
    const QuitFadeHold quitFade;
    const LockstepCall step;

    // What the network threads had the dialogs show, before the step reads them.
    sys::DialogApplyPosts();

    CountLogicCall();

    if (SettingsBlock.musicVolume > 0 && AppState != kStateBossKey) {
        UpdateMusicChannel5();
        UpdateMusicChannel6();
    }

    if (DisplayResetPending) {
        ResetDisplayNow();
        return;
    }

    if (AppState == kStateFading && FadeStep >= 32 && RunFadeAction()) return;

    if (AppState == kStateLoading) {
        LoadingCall();
        return;
    }

    if (LogicGuard) return;
    LogicGuard = 1;

    if (IntroFilmsDone && !SessionBuilt) Bootstrap();

    if (SinglePlayerFlag) DebugKeys();

    UpdateCursorInWindow();
    if (DisplayChanging) {
        LogicGuard = 0;
        return;
    }

    PauseSoundsWithFreeze();
    SteerOrScroll();

    UpdateBossPhases();

    const CatchUpDecision d = DecideCatchUp(TimerTicks.load(), GameTick, Frozen(), HeldLastCall);
    TimeScale = d.timeScale;
    HoldingStep = d.holding;
    CatchUp = d.catchUp;
    StepCount = d.stepCount;
    HeldLastCall = HoldingStep;
    StepsLeft = StepCount;

    do {
        OneStep();
    } while (CatchUp && StepsLeft > 0);

    if (AppState == kStatePlaying) {
        PlayAmbientSound();
        WeaponPanel::Update(0);
        CountTargetsLeft();
        DrawDebugLines();
    }

    LogicGuard = 0;
}

void ResetFreezeSoundPause() {
    SoundsPausedByFreeze = 0;
}

void RestartNetFrameCounter() {
    NetFrameCounter = 1;
}

void ResetLevelTicks() {
    GameTick = 0;
    UiTick = 0;
    LogicCallCount = 0;
    KeyDebounceCount = 0;
    LastStepTick = 0;
    TimerTicks = 0;
    WeaponSwitchDeadline = 0;
    PauseKeyDeadline = 0;
    AutoHitDeadline = 0;
    RecipeTimer1.store(120);
    FlushCounter = 0;
    CameraMotion.AmbientDeadline = 300;
    ResetElementTimers();
}

void ResetLogicStepState() {
    AppState = 0;
    FadeTarget = 0;
    QuitRequested = 0;
    LogicCallCount = KeyDebounceCount = GameTick = UiTick = LastStepTick = 0;
    TimerTicks = 0;
    WorldFrozen = 0;
    TimeScale = 1.0f;
    CatchUp = HoldingStep = HeldLastCall = FrameAdvanced = LogicGuard = 0;
    StepCount = StepsLeft = NetFrameCounter = 0;
    StatusCheckDue = FrameRateApplied = QuitConfirmed = DisplayResetPending = DisplayChanging = 0;
    IntroFilmsDone = SessionBuilt = LoadingScreenStarted = 0;
    BootstrapDelay = 0;
    PauseKeyDeadline = 0;
    WasPausedBeforeBossKey = DebugKeysOn = EggDamageOn = SoundsPausedByFreeze = 0;
    FilmSkipAfter = 0;
    FilmsSkipped = 0;
    FireInputs = {0, 0};
    FireLatch = ReloadLatch = PrimaryFireIsKey = SecondaryFireIsKey = 0;
    StarCameraX = StarCameraY = 0;
    LogicInput = DefaultLogicInput();
    AfterLogicCall = nullptr;
}
