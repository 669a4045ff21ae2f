/*
 * Moves the game between menu, demo, loading, play, statistics and fades. App.AppState names the
 * current stage, and ChangeLevelFlow makes most of the moves: it picks a level, loads one or
 * starts a fade. The loaders read LevelNameBuffer and not the level number, so the name must be
 * written after the number changes and before a load. LevelLoadPending is on during a load, and
 * the statistics also set it to ask for one. BeginPlay and StartDemoLevel then start the clocks
 * and the display for a game or a demo.
 */
#include "game/level_flow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/dialog_manager.h"
#include "frontend/game_hud.h"
#include "frontend/level_stats_screen.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/panels.h"
#include "frontend/screen_banner.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/background.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/gameplay_assets.h"
#include "game/hidden_targets.h"
#include "game/level_load.h"
#include "game/level_scripts.h"
#include "game/level_start.h"
#include "game/lockstep.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/respawn.h"
#include "game/scene_draw.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/tuning_file.h"
#include "game/weapons.h"
#include "graphics/display.h"
#include "graphics/frame_pacing.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "graphics/sprite.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_params.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/diagnostics.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"
#include "sound/sound_engine.h"
#include "sys/window.h"

Sprite MenuPictureSprite{0};
std::array<uint16_t, kMenuPictureBufferBytes / 2> MenuPictureBuffer{};

const std::array<int, kLevelTimeTableSize> kBuiltInLevelTimeTable = {
    10000, 180, 60, 60, 0, 60, 0, 0, 0, 0, 0, 0, 60, 60, 0, 0, 0, 0, 0, 0, 120, 120, 0};
LevelFlowState LevelFlow;

// Loads go through these two pointers so that they can be replaced; ResetLevelFlowState puts the
// real functions back.
LevelLoadFn LoadLevelCall = LoadLevel;
void (*LoadGameplayAssetsCall)() = LoadGameplayAssets;

namespace {

// The step of the network shutdown the fade waits for.
int NetCloseStep = 0;

constexpr int kDemoOrderSize = 5;
// The demo level after each: 5 -> 7 -> 6 -> 8 -> 9 -> 10.
constexpr std::array<std::array<int, 2>, kDemoOrderSize> kDemoNextLevel = {{
    {kFirstCampaignLevel, kSecondCampaignLevel},
    {kBonusGateLevel, kAfterBonusLevel},
    {kSecondCampaignLevel, kBonusGateLevel},
    {kAfterBonusLevel, kBeforeBossLevel},
    {kBeforeBossLevel, kLastCampaignLevel},
}};

// The campaign's next level after the statistics, for the levels without a branch.
constexpr std::array<std::array<int, 2>, 4> kCampaignNextLevel = {{
    {kFirstCampaignLevel, kSecondCampaignLevel},
    {kSecondCampaignLevel, kBonusGateLevel},
    {kAfterBonusLevel, kBeforeBossLevel},
    {kBeforeBossLevel, kLastCampaignLevel},
}};

const char* const kLoadingText = "Loading...";

void OpenMainMenu() {
    MenuScreen::Open(Startup.ScreenWidth, Startup.ScreenHeight, Menu.MenuFileName, &FontsA,
                     "Menu_00");
}

// The highest level reached is a stored setting: kept as soon as a level start raises it.
void LoadLevelKeepingProgress() {
    // Read before the load, because the load itself may raise it. Comparing the two keeps the
    // settings from being written on each level start.
    const int highest = Profile.SettingsBlock.highestLevel;
    LoadLevelCall(LevelFlow.LevelNameBuffer);
    Trace("flow level %s loaded", LevelFlow.LevelNameBuffer);
    if (Profile.SettingsBlock.highestLevel > highest) SaveOwnSettings();
}

// Loads the level named in LevelNameBuffer. The state is still kStateLoading on return, so a
// caller that goes on to a menu or to play has to set its own.
void LoadFormattedLevel() {
    LevelFlow.LevelLoadPending = 1;
    App.AppState = kStateLoading;
    BeginLoadingScreen();
    LoadLevelKeepingProgress();
    LevelFlow.LevelLoadPending = 0;
}

int NextDemoLevel(int level) {
    for (const auto& step : kDemoNextLevel)
        if (step[0] == level) return step[1];
    // A level outside the table is its own successor, so the demo would show it again.
    return level;
}

// Picks the level after the statistics and applies what the branch changes.
int ChooseLevelAfterStatistics(int finished) {
    // Tested before the table lookup below. finished must be a valid index into LevelKindTable,
    // which AdvanceAfterStatistics checks first.
    if (finished == kBonusLevel) {
        if (Play.BonusFromArcade) {
            Play.GameMode = kGameModeArcade;
            Play.BonusFromArcade = 0;
        }
        return kAfterBonusLevel;
    }
    if (PlayRules.LevelKindTable[finished] == 3) {
        // The score is noted whether or not the bonus level opens.
        LevelFlow.LevelStartScore = Scoring.Score;
        if (!AllBonusFlagsSet()) return kAfterBonusLevel;
        // The bonus level is played in classic mode. An arcade game is remembered in
        // BonusFromArcade, and the branch for the finished bonus level switches it back.
        if (Play.GameMode == kGameModeArcade) {
            Play.GameMode = kGameModeClassic;
            Play.BonusFromArcade = 1;
        } else {
            Play.BonusFromArcade = 0;
        }
        return kBonusLevel;
    }
    if (finished == kLastCampaignLevel) {
        PlayRules.BossDefeated = 0;
        LevelStart.CampaignRound += 1;
        // Finishing the campaign raises the difficulty one step up to 2: 0 becomes 1, 1 becomes 2,
        // and 2 stays. A negative stored value counts as 0 and so becomes 1.
        if (Profile.SettingsBlock.difficulty < 2) {
            Profile.SettingsBlock.difficulty = std::max(0, Profile.SettingsBlock.difficulty) + 1;
            SaveSettings();
            // The tuning file is read again once the new difficulty is in place.
            LoadGameCfg();
        }
        return kFirstCampaignLevel;
    }
    for (const auto& step : kCampaignNextLevel)
        if (step[0] == finished) return step[1];
    return kFirstCampaignLevel;
}

// The common steps of a new game, from the magazines to the background picture.
void PrepareNewGame() {
    Trace("flow new game %s",
          Play.SinglePlayerFlag ? "single player" : (SessionRoles.NetIsHost ? "host" : "client"));
    ResetMagazineSizes();
    // Must run before LoadGameCfg: in the other order the built-in level times and points would
    // overwrite those from the file.
    ResetGameProgress();
    InitWeaponPanel();
    LoadGameCfg();
    PlayRules.BossDefeated = 0;
    LogicStep.DebugKeysOn = 0;
    LogicStep.EggDamageOn = 1;
    LevelFlow.LevelClockRunning = 1;
    PlayRules.LevelScoreBase = 0;
    LevelFlow.EntryJinglePlayed = 0;
    LevelFlow.TopJinglePlayed = 0;
    LevelScripts.ClassicOverSeen = 0;
    // The menu gets its collected input one last time; clearing MenuInput afterwards keeps the
    // same input from being handled again.
    MenuCommands.MenuCommand =
        MenuScreen::Run(MenuCommands.MenuInput | MenuCommands.MenuPointerFlags);
    MenuCommands.MenuInput = 0;
    Scoring.Score = 0;
    GameHud::SetScore(0, 0, 0);
    GameHud::Update();
    LoadBackgroundPicture();
}

}  // namespace

void StartFade(int target) {
    Trace("flow fade %d", target);
    App.AppState = kStateFading;
    App.FadeTarget = target;
    // Step 0 makes RunFadeTransition capture the start and end pictures anew, so a fade started
    // during another begins from what is on the screen.
    LevelFlow.FadeStep = 0;
}

void FormatLevelName() {
    // Read once, so that the comparison and the printed number agree. Level 7 gives "level07",
    // level 12 "level12".
    const int level = Play.LevelNumber.load();
    std::snprintf(LevelFlow.LevelNameBuffer, sizeof LevelFlow.LevelNameBuffer,
                  level < 10 ? "level0%d" : "level%d", level);
}

// LevelFlowBusy stays on for the whole change, including a load made inside it.
void ChangeLevelFlow(int kind) {
    LevelFlow.LevelFlowBusy = 1;
    switch (kind) {
        case 1:
            // At the last campaign level or above, the number stays and the demo is marked as
            // ended; otherwise the number moves on. The name buffer is not rewritten here:
            // LoadNextDemoLevel does that.
            if (Play.LevelNumber >= kLastCampaignLevel) {
                LevelFlow.DemoEnded = 1;
                Combos.FrankPower = Combos.FrankPowerStart;
            } else {
                Play.LevelNumber = NextDemoLevel(Play.LevelNumber);
            }
            StartFade(4);
            break;
        case 2:
            MenuCommands.MainMenuMode = 1;
            StepClocks.WorldFrozen = 0;
            // If the menu scene is already the current level, its load is skipped.
            if (Play.LevelNumber != kMenuSceneLevel) {
                std::snprintf(LevelFlow.LevelNameBuffer, sizeof LevelFlow.LevelNameBuffer,
                              "level12");
                Play.LevelNumber = kMenuSceneLevel;
                LoadBackgroundPicture();
                LoadFormattedLevel();
            }
            // Set after the load, which leaves the loading state behind.
            App.AppState = kStateMainMenu;
            ResetLevelTicks();
            SceneEffects.LevelStartFadeTicks = 38;
            Trace("flow main menu");
            break;
        case 3:
            // Loads nothing yet; the number and name set by the caller have to stay unchanged
            // until the fade is over.
            StartFade(5);
            break;
        case 4:
            Play.LevelNumber = LevelFlow.RequestedLevel;
            FormatLevelName();
            LoadFormattedLevel();
            break;
        case 5:
            // Unlike case 4, this uses the name already in the buffer and goes straight into play.
            LoadFormattedLevel();
            BeginPlay();
            break;
        default:
            break;
    }
    LevelFlow.LevelFlowBusy = 0;
}

void FinishLevel() {
    ChangeLevelFlow(1);
}

void StartLevelIfPending() {
    // AdvanceAfterStatistics leaves the flag set with the level's name ready, and this turns it
    // into a fade. The flag stays on until the load is over, so another call before then starts
    // the fade again from step 0.
    if (LevelFlow.LevelLoadPending) ChangeLevelFlow(3);
}

void GoToMainMenu() {
    ChangeLevelFlow(2);
}

void LoadNextDemoLevel() {
    FormatLevelName();
    LevelFlow.LevelLoadPending = 1;
    App.AppState = kStateLoading;
    BeginLoadingScreen();
    LoadLevelKeepingProgress();
    // Comes after the load, because BeginLoadingScreen stops the music channels and may play its
    // own piece.
    PlaySelectedMusic();
    LevelFlow.LevelLoadPending = 0;
    App.AppState = kStateLevelLoaded;
    StartDemoLevel(0);
}

void LoadAndBeginLevel() {
    App.AppState = kStateLoading;
    LevelFlow.LevelLoadPending = 1;
    BeginLoadingScreen();
    LoadLevelKeepingProgress();
    // A network start that ended in the game-over screen: that screen takes over. The load
    // is over all the same, or the pump would keep running frames inside later file reads.
    LevelFlow.LevelLoadPending = 0;
    if (LevelStart.StartWaitFlag) return;
    App.AppState = kStatePlaying;
    BeginPlay();
}

void ReturnToMainMenu() {
    LevelFlow.DemoActive = 0;
    CameraMotion.CameraScrollRequest = 0;
    StopAllSounds();
    GoToMainMenu();
    MenuCommands.MainMenuShown = 1;
    MenuCommands.MenuIdleDeadline = StepClocks.UiTick + MenuCommands.MenuIdleTimeout;
    // Has to follow GoToMainMenu, which unfreezes the world; set earlier, it would be lost.
    StepClocks.WorldFrozen = 1;
    MenuCommands.MainMenuMode = 1;
    PlaySelectedMusic();
    OpenMainMenu();
    MenuCommands.MenuInput = kInputShow;
}

void StartDemoLevel(int showScores) {
    StepClocks.WorldFrozen = 0;
    ResetLevelTicks();
    LevelFlow.DemoActive = 1;
    CameraMotion.CameraScrollRequest = 1;
    App.AppState = kStatePlaying;
    // Zero shows the demo banner. Otherwise the score table of the current mode opens, and
    // DemoNextTable names the other one, so that the two can take turns.
    if (showScores == 0) {
        OpenDemoBanner();
    } else if (Play.GameMode == kGameModeClassic) {
        FillHighScoreBoardB();
        LevelFlow.DemoNextTable = 0;
        OpenHighScoreTable(1);
    } else {
        FillHighScoreBoardA();
        LevelFlow.DemoNextTable = 1;
        OpenHighScoreTable(0);
    }
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
}

void BeginPlay() {
    App.AppState = kStatePlaying;
    ResetLevelTicks();
    LevelFlow.DemoActive = 0;
    CameraMotion.CameraScrollRequest = 0;
    Panels.HighScoreBoardShown = 0;
    StartLevelClock();
    // In a network game the world stays as it was; this function does not release it.
    if (Play.SinglePlayerFlag) StepClocks.WorldFrozen = 0;
    MenuCommands.MainMenuShown = 0;
    if (Play.GameMode == kGameModeClassic) {
        GameHud::SetMode(0);
        // The thresholds come from the score board of the mode being played, board B for classic
        // and A otherwise, so they must follow any mode change.
        BossPhase.HighScoreEntryThreshold = GetLowestScoreB();
        BossPhase.HighScoreTopThreshold = GetTopScoreB();
    } else {
        GameHud::SetMode(1);
        BossPhase.HighScoreEntryThreshold = GetLowestScoreA();
        BossPhase.HighScoreTopThreshold = GetTopScoreA();
    }
    PlayRules.StatsPending = 1;
    // Before the level's timers draw their deadlines: the lockstep seeds the generator anew.
    if (!Play.SinglePlayerFlag) BeginLockstep();
    // A second reset after the one above: without it, a network game would keep deadlines drawn
    // before the generator was seeded.
    ResetLevelTicks();
    RequestWeaponSwitch(1);
    Weapons.LoopSoundPlaying = 0;
    Rendering.CrosshairShown = 0;
    // Set directly as well as requested above, so that code reading the current weapon sees the
    // first one at once.
    Weapons.CurrentWeapon = 1;
    Weapons.ReloadRequest = 1;
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
    SceneEffects.LevelStartFadeTicks = 38;
    Trace("flow play %s", LevelFlow.LevelNameBuffer);
}

void BeginLoadingScreen() {
    Trace("flow loading screen");
    // Cleared before the screen starts, since OnLoadingEvent sets it when the screen reports its
    // end.
    LevelStart.LoadingScreenDone = 0;
    Pacing.LoadingPacing = 1;
    LoadBackgroundPicture();
    ResetMusicChannels();
    SoundStop(kMusicChannelA);
    SoundStop(kMusicChannelB);
    if (Profile.SettingsBlock.musicMode == 0) PlayMusic("LOADING.PCM");
    LoadingScreen::Start(Startup.ScreenWidth, Startup.ScreenHeight, &FontsA, kLoadingText,
                         OnLoadingEvent);
}

void OnLoadingEvent(int code) {
    if (code == 0) {
        LevelStart.LoadingScreenDone = 1;
        Pacing.LoadingPacing = 0;
    } else if (code == 2) {
        // The event just leaves a mark and the runner's position for other code to pick up. Codes
        // other than 0 and 2 are ignored.
        LevelFlow.LoadingTickDue = 1;
        LevelFlow.LoadingRunnerX = LoadingScreen::RunnerX();
    }
}

void ResetMenuPictureSprite() {
    // Assigning a fresh sprite drops its buffer and sizes, so they are attached again below. The
    // buffer's size is counted in 16-bit words, not bytes.
    MenuPictureSprite = Sprite(0);
    MenuPictureSprite.parallax = 0;  // placed in screen pixels
    MenuPictureSprite.decodeBuffer = MenuPictureBuffer.data();
    MenuPictureSprite.decodeBufferWords = MenuPictureBuffer.size();
    MenuPictureSprite.rowLength = kMenuPictureRowLength;
    MenuPictureSprite.surfaceHeight = kMenuPictureSurfaceHeight;
}

void StartGameSession() {
    LoadBackgroundPicture();
    WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
    SetWeaponPanelMask();
    // Belongs before the level load: it sets the layer count to 0 and marks the masks of all
    // layers as not loaded, which would undo a load made earlier.
    ResetSessionState();

    ResetMenuPictureSprite();

    BeginLoadingScreen();
    LevelFlow.LevelLoadPending = 1;
    App.AppState = kStateLoading;
    LoadGameplayAssetsCall();

    std::snprintf(LevelFlow.LevelNameBuffer, sizeof LevelFlow.LevelNameBuffer, "level12");
    Play.LevelNumber = kMenuSceneLevel;
    // Called directly rather than through LoadLevelKeepingProgress, so loading the menu scene does
    // not save the settings.
    LoadLevelCall(LevelFlow.LevelNameBuffer);
    Trace("flow level %s loaded", LevelFlow.LevelNameBuffer);
    LevelFlow.LevelLoadPending = 0;

    InitSnow();
    InitScreenBanner(Startup.ScreenWidth, Startup.ScreenHeight, kBannerNoName);
    GameHud::Open(Startup.ScreenWidth, Startup.ScreenHeight, &FontsA, &FontsL, &FontsL, 1, "0:00",
                  LevelParams.kwtMenu1Window, LevelParams.kwtMenu1Points,
                  LevelParams.kwtMenu2Window, LevelParams.kwtMenu2Points);
    OpenMainMenu();
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;

    for (int page = 1; page <= 4; ++page) WriteSettingsToMenu(page);
    // The clamp comes before page 5 is written, so that page is filled with a highest level
    // between 1 and 6.
    ClampMaxLevel();
    WriteSettingsToMenu(5);

    // Decoded again into the surfaces of the new display objects.
    for (Sprite* sprite : Sprites.SpriteTable)
        if (sprite != nullptr) sprite->lastDecodedFrame = nullptr;
    ResetWeaponClips();
}

void ResetSessionState() {
    ApplyDetailLevel(Profile.SettingsBlock.detailLevel);
    GameEvents.ApplyQueue.count = 0;
    MainWindow.MouseX = 200;
    MainWindow.MouseY = 300;
    // The crosshair starts where the pointer is, not at that spot until the mouse moves.
    sys::SendPointerAgain();
    Rendering.SnowOnScene = 0;
    for (int w = kWeaponPistol; w <= kWeaponFlamer; ++w) {
        const size_t i = static_cast<size_t>(w);
        // Each weapon starts with the first entry of its spread row. The half is a whole number: a
        // spread of 25 gives 12.
        Weapons.WeaponSpread[i] = Weapons.WeaponSpreadTable[i][0];
        Weapons.WeaponHalfSpread[i] = Weapons.WeaponSpread[i] / 2;
    }
    SetThrowArea(Startup.ScreenWidth, Startup.ScreenHeight);
    for (LevelLayer& layer : LayerTables.LevelLayers) {
        layer.waterMaskLoaded = 0;
        layer.metalMaskLoaded = 0;
    }
    LayerTables.LayerCount = 0;
    Scoring.HotStreakLimit = 1000;
    Scoring.HotStreak = 0;
    Scoring.HotStreakWindow = 300;
    Scoring.HotStreakDecay = 3;
}

void ResetGameProgress() {
    Weapons.WeaponStageFlags = WeaponStageTables{};
    Respawn.GameSlotByKind.fill(-1);
    Combos.FrankPower = Combos.FrankPowerStart;
    PlayRules.StatsClock = 0;
    Panels.TimeUpFollowUp = 0;
    LevelStart.CampaignRound = 0;
    // A network game changed these; the tuning file read after this sets its own again.
    LevelFlow.LevelTimeTable = kBuiltInLevelTimeTable;
    PlayRules.LevelPoints = kDefaultLevelPoints;
    // The floor of 1 avoids a division by zero when no kill count is set. A window of 100 ticks
    // and 3 kills gives 200 / 3 = 66 ticks; the outer floor keeps the result at 1 or more.
    const int count = std::max(1, Combos.ComboKillCount);
    LevelFlow.ComboDecayTicks = std::max(1, Combos.ComboWindowTicks * 2 / count);
}

void NewCampaignGame() {
    // The menu scene's start prompt fires once per recipe object in one step.
    if (App.AppState == kStateFading) return;
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
    PrepareNewGame();
    // Written out by hand, so this name and kFirstCampaignLevel have to be changed together.
    std::snprintf(LevelFlow.LevelNameBuffer, sizeof LevelFlow.LevelNameBuffer, "LEVEL05");
    Play.LevelNumber = kFirstCampaignLevel;
    // Starts the fade, and with it the state that makes the check at the top turn away further
    // calls in the same step.
    ChangeLevelFlow(3);
}

NetworkGameChoice ChooseNetworkGame(int levelOption, int gameTimeOption) {
    NetworkGameChoice choice;
    // Options 0 to 5 give the first campaign level and the five after it; anything else counts as
    // 0.
    const int option = levelOption >= 0 && levelOption <= 5 ? levelOption : 0;
    choice.level = kFirstCampaignLevel + option;
    // The game-time option is a small count of minutes; clamp it before it becomes seconds.
    const int minutes = std::clamp(gameTimeOption, 0, 99);
    // Option 0 is one minute. Option 4 gives 300 seconds and the text "5:00"; the largest, 99,
    // gives 6000 seconds and "100:00".
    choice.seconds = minutes * 60 + 60;
    const int m = choice.seconds / 60;
    const int s = choice.seconds % 60;
    std::snprintf(choice.clockText, sizeof choice.clockText, s < 10 ? "%d:0%d" : "%d:%d", m, s);
    return choice;
}

void NewNetworkGame() {
    ResetNetworkGameEvents();
    HostScore = -1;
    GameEvents.BestPlayerScore = -1;
    SessionRoles.NetSessionLost = 0;
    SessionRoles.IgnoreSessionLoss = 0;
    // Must come before the writes below, because it restores the level times and level points that
    // a network game replaces.
    PrepareNewGame();
    const NetworkGameChoice choice =
        ChooseNetworkGame(Profile.SettingsBlock.netLevel, Profile.SettingsBlock.netGameTime);
    Play.LevelNumber = choice.level;
    FormatLevelName();
    // The table gets the chosen time as well as the running clock, so code that takes the level's
    // time from the table finds the same value.
    LevelFlow.LevelTimeTable[choice.level] = choice.seconds;
    LevelFlow.LevelClock = choice.seconds;
    GameHud::SetTimer(choice.clockText, choice.seconds);
    ChangeLevelFlow(3);
    // Set last, after PrepareNewGame has put the default or tuned points in place.
    PlayRules.LevelPoints = 1000000;
}

void AdvanceAfterStatistics() {
    const bool click = MainWindow.LeftButtonHeld != 0 || KeyPressed(kKeyEscape) != 0;
    // A click cuts the wait to 80 ticks, but just when more than 80 and fewer than 900 are left.
    // At tick 1000 an end at 1500 becomes 1080, while an end at 2000 stays until the clock is past
    // 1100.
    if (click && StepClocks.GameTick + 80 < LevelFlow.StatsEndTick &&
        StepClocks.GameTick + 900 > LevelFlow.StatsEndTick)
        LevelFlow.StatsEndTick = StepClocks.GameTick + 80;
    // The last 80 ticks are for hiding the screen; after a click this holds in the same call.
    if (StepClocks.GameTick + 80 >= LevelFlow.StatsEndTick) HideLevelStatsOnce();
    LevelStatsScreen::Draw();
    // The screen's own result 2 ends the wait early.
    if (StepClocks.GameTick < LevelFlow.StatsEndTick && LevelFlow.LevelStatsResult != 2) return;

    App.AppState = kStatePlaying;
    CaptureBackBuffer();
    const int finished = Play.LevelNumber.load();
    // Guards the table lookup in ChooseLevelAfterStatistics; an unknown level leads back to the
    // start of the campaign.
    const bool known = finished >= 0 && finished < kLevelKindCount;
    Play.LevelNumber = known ? ChooseLevelAfterStatistics(finished) : kFirstCampaignLevel;
    FormatLevelName();
    // Nothing is loaded here; StartLevelIfPending acts on this flag.
    LevelFlow.LevelLoadPending = 1;
    Panels.LevelStatsActive = 0;
}

void RunFadeTransition() {
    if (LevelFlow.WaitingNetClose) {
        // Asked again on each frame until the answer is no longer 0, with NetCloseStep kept
        // between calls. The fade does not advance meanwhile.
        if (DP_Shutdown(GameSession, NetCloseStep, 12000) == 0) return;
        NetCloseStep = 0;
        LevelFlow.WaitingNetClose = 0;
        // The network roles are dropped once the session is closed, not when the fade is
        // requested.
        EndLockstep();
        Play.SinglePlayerFlag = 1;
        SessionRoles.NetIsHost = 0;
        SessionRoles.NetIsClient = 0;
        Trace("flow network session closed");
        return;
    }
    if (LevelFlow.FadeStep == 0) {
        // The screen and the target picture pass through the same background in turn, so the
        // screen has to be copied out before the next picture replaces it.
        CaptureBackBuffer();
        BackgroundToImage(Background.FadeFrom.data());
        if (App.FadeTarget == kFadeTargetQuit) {
            ClearBackground();
        } else {
            LoadBackgroundPicture();
        }
        BackgroundToImage(Background.FadeTo.data());
    }
    // FadeFrom is changed in place and is also the picture drawn below. After kFadeSteps it stays
    // as it is and is still drawn, while FadeStep goes on counting.
    if (LevelFlow.FadeStep < kFadeSteps)
        FadeStepTowards(Background.FadeTo.data(), Background.FadeFrom.data());
    // The picture is drawn just when its size matches the screen, which leaves out one captured at
    // another size.
    if (Video.RenderTargetPixels &&
        Image16Width(Background.FadeFrom.data()) == Startup.ScreenWidth &&
        Image16Height(Background.FadeFrom.data()) == Startup.ScreenHeight)
        DrawImage16(Video.ViewOffsetX, Video.ViewOffsetY, Background.FadeFrom.data());
    LevelFlow.FadeStep += 1;
}

void ClampMaxLevel() {
    Profile.SettingsBlock.highestLevel = std::clamp(Profile.SettingsBlock.highestLevel, 1, 6);
    // The menu counts from 0, so a highest level of 6 is option value 5.
    MenuScreen::SetOptionValue(4, 5, Profile.SettingsBlock.highestLevel - 1, 1);
}

void ClearDemoEnded() {
    LevelFlow.DemoEnded = 0;
}

void ResetLevelFlowState() {
    Play.LevelNumber = -1;
    Play.GameMode = kGameModeArcade;
    Play.BonusFromArcade = 0;
    // The combo decay is the tuning file's: it outlives the flow's reset.
    const int32_t comboDecay = LevelFlow.ComboDecayTicks.load();
    // Replacing the whole state also resets members added later, so one that must survive has to
    // be saved and put back like the combo decay.
    LevelFlow = LevelFlowState{};
    LevelFlow.ComboDecayTicks = comboDecay;
    // This step lives outside LevelFlow and needs its own reset, or the next network shutdown
    // would begin partway through.
    NetCloseStep = 0;
    LoadLevelCall = LoadLevel;
    LoadGameplayAssetsCall = LoadGameplayAssets;
}
