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
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"
#include "sound/sound_engine.h"
#include "sys/window.h"

char LevelNameBuffer[kLevelNameSize] = {};
int FadeStep = 0;
uint8_t DemoActive = 0;
uint8_t DemoEnded = 0;
uint8_t LevelLoadPending = 0;
uint8_t LevelFlowBusy = 0;
int RequestedLevel = 0;
int LevelStartScore = 0;
uint64_t StatsEndTick = 0;
int LevelStatsResult = 0;
uint8_t EntryJinglePlayed = 0;
uint8_t TopJinglePlayed = 0;
uint8_t WaitingNetClose = 0;
uint8_t LoadingTickDue = 0;
int LoadingRunnerX = 0;
int DemoNextTable = 0;
std::atomic<int32_t> LevelClock{0};
std::atomic<uint8_t> LevelClockRunning{0};
int FilmIndex = 0;
int FilmStarted = 0;
uint8_t ComReinitDone = 0;
Sprite MenuPictureSprite{0};
std::array<uint16_t, kMenuPictureBufferBytes / 2> MenuPictureBuffer{};

const std::array<int, kLevelTimeTableSize> kBuiltInLevelTimeTable = {
    10000, 180, 60, 60, 0, 60, 0, 0, 0, 0, 0, 0, 60, 60, 0, 0, 0, 0, 0, 0, 120, 120, 0};
std::array<int, kLevelTimeTableSize> LevelTimeTable = kBuiltInLevelTimeTable;
std::atomic<int32_t> ComboDecayTicks{60};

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
    MenuScreen::Open(ScreenWidth, ScreenHeight, MenuFileName, &FontsA, "Menu_00");
}

// The highest level reached is a stored setting: kept as soon as a level start raises it.
void LoadLevelKeepingProgress() {
    const int highest = SettingsBlock.highestLevel;
    LoadLevelCall(LevelNameBuffer);
    Trace("flow level %s loaded", LevelNameBuffer);
    if (SettingsBlock.highestLevel > highest) SaveOwnSettings();
}

void LoadFormattedLevel() {
    LevelLoadPending = 1;
    AppState = kStateLoading;
    BeginLoadingScreen();
    LoadLevelKeepingProgress();
    LevelLoadPending = 0;
}

int NextDemoLevel(int level) {
    for (const auto& step : kDemoNextLevel)
        if (step[0] == level) return step[1];
    return level;
}

// Picks the level after the statistics and applies what the branch changes.
int ChooseLevelAfterStatistics(int finished) {
    if (finished == kBonusLevel) {
        if (BonusFromArcade) {
            GameMode = kGameModeArcade;
            BonusFromArcade = 0;
        }
        return kAfterBonusLevel;
    }
    if (LevelKindTable[finished] == 3) {
        LevelStartScore = Score;
        if (!AllBonusFlagsSet()) return kAfterBonusLevel;
        if (GameMode == kGameModeArcade) {
            GameMode = kGameModeClassic;
            BonusFromArcade = 1;
        } else {
            BonusFromArcade = 0;
        }
        return kBonusLevel;
    }
    if (finished == kLastCampaignLevel) {
        BossDefeated = 0;
        CampaignRound += 1;
        if (SettingsBlock.difficulty < 2) {
            SettingsBlock.difficulty = std::max(0, SettingsBlock.difficulty) + 1;
            SaveSettings();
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
    Trace("flow new game %s", SinglePlayerFlag ? "single player" : (NetIsHost ? "host" : "client"));
    ResetMagazineSizes();
    ResetGameProgress();
    InitWeaponPanel();
    LoadGameCfg();
    BossDefeated = 0;
    DebugKeysOn = 0;
    EggDamageOn = 1;
    LevelClockRunning = 1;
    LevelScoreBase = 0;
    EntryJinglePlayed = 0;
    TopJinglePlayed = 0;
    LevelScripts.ClassicOverSeen = 0;
    MenuCommand = MenuScreen::Run(MenuInput | MenuPointerFlags);
    MenuInput = 0;
    Score = 0;
    GameHud::SetScore(0, 0, 0);
    GameHud::Update();
    LoadBackgroundPicture();
}

}  // namespace

void StartFade(int target) {
    Trace("flow fade %d", target);
    AppState = kStateFading;
    FadeTarget = target;
    FadeStep = 0;
}

void FormatLevelName() {
    const int level = LevelNumber.load();
    std::snprintf(LevelNameBuffer, sizeof LevelNameBuffer, level < 10 ? "level0%d" : "level%d",
                  level);
}

void ChangeLevelFlow(int kind) {
    LevelFlowBusy = 1;
    switch (kind) {
        case 1:
            if (LevelNumber >= kLastCampaignLevel) {
                DemoEnded = 1;
                FrankPower = FrankPowerStart;
            } else {
                LevelNumber = NextDemoLevel(LevelNumber);
            }
            StartFade(4);
            break;
        case 2:
            MainMenuMode = 1;
            WorldFrozen = 0;
            if (LevelNumber != kMenuSceneLevel) {
                std::snprintf(LevelNameBuffer, sizeof LevelNameBuffer, "level12");
                LevelNumber = kMenuSceneLevel;
                LoadBackgroundPicture();
                LoadFormattedLevel();
            }
            AppState = kStateMainMenu;
            ResetLevelTicks();
            LevelStartFadeTicks = 38;
            Trace("flow main menu");
            break;
        case 3:
            StartFade(5);
            break;
        case 4:
            LevelNumber = RequestedLevel;
            FormatLevelName();
            LoadFormattedLevel();
            break;
        case 5:
            LoadFormattedLevel();
            BeginPlay();
            break;
        default:
            break;
    }
    LevelFlowBusy = 0;
}

void FinishLevel() {
    ChangeLevelFlow(1);
}

void StartLevelIfPending() {
    if (LevelLoadPending) ChangeLevelFlow(3);
}

void GoToMainMenu() {
    ChangeLevelFlow(2);
}

void LoadNextDemoLevel() {
    FormatLevelName();
    LevelLoadPending = 1;
    AppState = kStateLoading;
    BeginLoadingScreen();
    LoadLevelKeepingProgress();
    PlaySelectedMusic();
    LevelLoadPending = 0;
    AppState = kStateLevelLoaded;
    StartDemoLevel(0);
}

void LoadAndBeginLevel() {
    AppState = kStateLoading;
    LevelLoadPending = 1;
    BeginLoadingScreen();
    LoadLevelKeepingProgress();
    // A network start that ended in the game-over screen: that screen takes over. The load
    // is over all the same, or the pump would keep running frames inside later file reads.
    LevelLoadPending = 0;
    if (StartWaitFlag) return;
    AppState = kStatePlaying;
    BeginPlay();
}

void ReturnToMainMenu() {
    DemoActive = 0;
    CameraMotion.CameraScrollRequest = 0;
    StopAllSounds();
    GoToMainMenu();
    MainMenuShown = 1;
    MenuIdleDeadline = UiTick + MenuIdleTimeout;
    WorldFrozen = 1;
    MainMenuMode = 1;
    PlaySelectedMusic();
    OpenMainMenu();
    MenuInput = kInputShow;
}

void StartDemoLevel(int showScores) {
    WorldFrozen = 0;
    ResetLevelTicks();
    DemoActive = 1;
    CameraMotion.CameraScrollRequest = 1;
    AppState = kStatePlaying;
    if (showScores == 0) {
        OpenDemoBanner();
    } else if (GameMode == kGameModeClassic) {
        FillHighScoreBoardB();
        DemoNextTable = 0;
        OpenHighScoreTable(1);
    } else {
        FillHighScoreBoardA();
        DemoNextTable = 1;
        OpenHighScoreTable(0);
    }
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
}

void BeginPlay() {
    AppState = kStatePlaying;
    ResetLevelTicks();
    DemoActive = 0;
    CameraMotion.CameraScrollRequest = 0;
    HighScoreBoardShown = 0;
    StartLevelClock();
    if (SinglePlayerFlag) WorldFrozen = 0;
    MainMenuShown = 0;
    if (GameMode == kGameModeClassic) {
        GameHud::SetMode(0);
        BossPhase.HighScoreEntryThreshold = GetLowestScoreB();
        BossPhase.HighScoreTopThreshold = GetTopScoreB();
    } else {
        GameHud::SetMode(1);
        BossPhase.HighScoreEntryThreshold = GetLowestScoreA();
        BossPhase.HighScoreTopThreshold = GetTopScoreA();
    }
    StatsPending = 1;
    // Before the level's timers draw their deadlines: the lockstep seeds the generator anew.
    if (!SinglePlayerFlag) BeginLockstep();
    ResetLevelTicks();
    RequestWeaponSwitch(1);
    LoopSoundPlaying = 0;
    Rendering.CrosshairShown = 0;
    CurrentWeapon = 1;
    ReloadRequest = 1;
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
    LevelStartFadeTicks = 38;
    Trace("flow play %s", LevelNameBuffer);
}

void BeginLoadingScreen() {
    Trace("flow loading screen");
    LoadingScreenDone = 0;
    LoadingPacing = 1;
    LoadBackgroundPicture();
    ResetMusicChannels();
    SoundStop(kMusicChannelA);
    SoundStop(kMusicChannelB);
    if (SettingsBlock.musicMode == 0) PlayMusic("LOADING.PCM");
    LoadingScreen::Start(ScreenWidth, ScreenHeight, &FontsA, kLoadingText, OnLoadingEvent);
}

void OnLoadingEvent(int code) {
    if (code == 0) {
        LoadingScreenDone = 1;
        LoadingPacing = 0;
    } else if (code == 2) {
        LoadingTickDue = 1;
        LoadingRunnerX = LoadingScreen::RunnerX();
    }
}

void ResetMenuPictureSprite() {
    MenuPictureSprite = Sprite(0);
    MenuPictureSprite.parallax = 0;  // placed in screen pixels
    MenuPictureSprite.decodeBuffer = MenuPictureBuffer.data();
    MenuPictureSprite.decodeBufferWords = MenuPictureBuffer.size();
    MenuPictureSprite.rowLength = kMenuPictureRowLength;
    MenuPictureSprite.surfaceHeight = kMenuPictureSurfaceHeight;
}

void StartGameSession() {
    LoadBackgroundPicture();
    WeaponPanel::Reset(ScreenWidth, ScreenHeight, OnWeaponChanged);
    SetWeaponPanelMask();
    ResetSessionState();

    ResetMenuPictureSprite();

    BeginLoadingScreen();
    LevelLoadPending = 1;
    AppState = kStateLoading;
    LoadGameplayAssetsCall();

    std::snprintf(LevelNameBuffer, sizeof LevelNameBuffer, "level12");
    LevelNumber = kMenuSceneLevel;
    LoadLevelCall(LevelNameBuffer);
    Trace("flow level %s loaded", LevelNameBuffer);
    LevelLoadPending = 0;

    InitSnow();
    InitScreenBanner(ScreenWidth, ScreenHeight, kBannerNoName);
    GameHud::Open(ScreenWidth, ScreenHeight, &FontsA, &FontsL, &FontsL, 1, "0:00",
                  LevelParams.kwtMenu1Window, LevelParams.kwtMenu1Points,
                  LevelParams.kwtMenu2Window, LevelParams.kwtMenu2Points);
    OpenMainMenu();
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;

    for (int page = 1; page <= 4; ++page) WriteSettingsToMenu(page);
    ClampMaxLevel();
    WriteSettingsToMenu(5);

    // Decoded again into the surfaces of the new display objects.
    for (Sprite* sprite : SpriteTable)
        if (sprite != nullptr) sprite->lastDecodedFrame = nullptr;
    ResetWeaponClips();
}

void ResetSessionState() {
    ApplyDetailLevel(SettingsBlock.detailLevel);
    ApplyQueue.count = 0;
    MouseX = 200;
    MouseY = 300;
    // The crosshair starts where the pointer is, not at that spot until the mouse moves.
    sys::SendPointerAgain();
    Rendering.SnowOnScene = 0;
    for (int w = kWeaponPistol; w <= kWeaponFlamer; ++w) {
        const size_t i = static_cast<size_t>(w);
        WeaponSpread[i] = WeaponSpreadTable[i][0];
        WeaponHalfSpread[i] = WeaponSpread[i] / 2;
    }
    SetThrowArea(ScreenWidth, ScreenHeight);
    for (LevelLayer& layer : LevelLayers) {
        layer.waterMaskLoaded = 0;
        layer.metalMaskLoaded = 0;
    }
    LayerCount = 0;
    HotStreakLimit = 1000;
    HotStreak = 0;
    HotStreakWindow = 300;
    HotStreakDecay = 3;
}

void ResetGameProgress() {
    WeaponStageFlags = WeaponStageTables{};
    GameSlotByKind.fill(-1);
    FrankPower = FrankPowerStart;
    StatsClock = 0;
    TimeUpFollowUp = 0;
    CampaignRound = 0;
    // A network game changed these; the tuning file read after this sets its own again.
    LevelTimeTable = kBuiltInLevelTimeTable;
    LevelPoints = kDefaultLevelPoints;
    const int count = std::max(1, ComboKillCount);
    ComboDecayTicks = std::max(1, ComboWindowTicks * 2 / count);
}

void NewCampaignGame() {
    // The menu scene's start prompt fires once per recipe object in one step.
    if (AppState == kStateFading) return;
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
    PrepareNewGame();
    std::snprintf(LevelNameBuffer, sizeof LevelNameBuffer, "LEVEL05");
    LevelNumber = kFirstCampaignLevel;
    ChangeLevelFlow(3);
}

NetworkGameChoice ChooseNetworkGame(int levelOption, int gameTimeOption) {
    NetworkGameChoice choice;
    const int option = levelOption >= 0 && levelOption <= 5 ? levelOption : 0;
    choice.level = kFirstCampaignLevel + option;
    // The game-time option is a small count of minutes; clamp it before it becomes seconds.
    const int minutes = std::clamp(gameTimeOption, 0, 99);
    choice.seconds = minutes * 60 + 60;
    const int m = choice.seconds / 60;
    const int s = choice.seconds % 60;
    std::snprintf(choice.clockText, sizeof choice.clockText, s < 10 ? "%d:0%d" : "%d:%d", m, s);
    return choice;
}

void NewNetworkGame() {
    ResetNetworkGameEvents();
    HostScore = -1;
    BestPlayerScore = -1;
    NetSessionLost = 0;
    IgnoreSessionLoss = 0;
    PrepareNewGame();
    const NetworkGameChoice choice =
        ChooseNetworkGame(SettingsBlock.netLevel, SettingsBlock.netGameTime);
    LevelNumber = choice.level;
    FormatLevelName();
    LevelTimeTable[choice.level] = choice.seconds;
    LevelClock = choice.seconds;
    GameHud::SetTimer(choice.clockText, choice.seconds);
    ChangeLevelFlow(3);
    LevelPoints = 1000000;
}

void AdvanceAfterStatistics() {
    const bool click = LeftButtonHeld != 0 || KeyPressed(kKeyEscape) != 0;
    if (click && GameTick + 80 < StatsEndTick && GameTick + 900 > StatsEndTick)
        StatsEndTick = GameTick + 80;
    if (GameTick + 80 >= StatsEndTick) HideLevelStatsOnce();
    LevelStatsScreen::Draw();
    if (GameTick < StatsEndTick && LevelStatsResult != 2) return;

    AppState = kStatePlaying;
    CaptureBackBuffer();
    const int finished = LevelNumber.load();
    const bool known = finished >= 0 && finished < kLevelKindCount;
    LevelNumber = known ? ChooseLevelAfterStatistics(finished) : kFirstCampaignLevel;
    FormatLevelName();
    LevelLoadPending = 1;
    LevelStatsActive = 0;
}

void RunFadeTransition() {
    if (WaitingNetClose) {
        if (DP_Shutdown(GameSession, NetCloseStep, 12000) == 0) return;
        NetCloseStep = 0;
        WaitingNetClose = 0;
        EndLockstep();
        SinglePlayerFlag = 1;
        NetIsHost = 0;
        NetIsClient = 0;
        Trace("flow network session closed");
        return;
    }
    if (FadeStep == 0) {
        CaptureBackBuffer();
        BackgroundToImage(Background.FadeFrom.data());
        if (FadeTarget == kFadeTargetQuit) {
            ClearBackground();
        } else {
            LoadBackgroundPicture();
        }
        BackgroundToImage(Background.FadeTo.data());
    }
    if (FadeStep < kFadeSteps)
        FadeStepTowards(Background.FadeTo.data(), Background.FadeFrom.data());
    if (RenderTargetPixels && Image16Width(Background.FadeFrom.data()) == ScreenWidth &&
        Image16Height(Background.FadeFrom.data()) == ScreenHeight)
        DrawImage16(ViewOffsetX, ViewOffsetY, Background.FadeFrom.data());
    FadeStep += 1;
}

void ClampMaxLevel() {
    SettingsBlock.highestLevel = std::clamp(SettingsBlock.highestLevel, 1, 6);
    MenuScreen::SetOptionValue(4, 5, SettingsBlock.highestLevel - 1, 1);
}

void ClearDemoEnded() {
    DemoEnded = 0;
}

void ResetLevelFlowState() {
    LevelNumber = -1;
    GameMode = kGameModeArcade;
    LevelNameBuffer[0] = 0;
    BonusFromArcade = 0;
    FadeStep = 0;
    DemoActive = 0;
    DemoEnded = 0;
    LevelLoadPending = 0;
    LevelFlowBusy = 0;
    RequestedLevel = 0;
    LevelStartScore = 0;
    StatsEndTick = 0;
    LevelStatsResult = 0;
    EntryJinglePlayed = 0;
    TopJinglePlayed = 0;
    WaitingNetClose = 0;
    NetCloseStep = 0;
    LoadingTickDue = 0;
    LoadingRunnerX = 0;
    DemoNextTable = 0;
    LevelClock = 0;
    LevelClockRunning = 0;
    FilmIndex = 0;
    FilmStarted = 0;
    ComReinitDone = 0;
    LevelTimeTable = kBuiltInLevelTimeTable;
    LoadLevelCall = LoadLevel;
    LoadGameplayAssetsCall = LoadGameplayAssets;
}
