#include "frontend/panels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "frontend/credits_screen.h"
#include "frontend/dialog_manager.h"
#include "frontend/game_hud.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/level_stats_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/screen_banner.h"
#include "frontend/string_ids.h"
#include "frontend/weapon_panel.h"
#include "game/app_state.h"
#include "game/background.h"
#include "game/boss_phase.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/game_events.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/frame_pacing.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"

PanelsState Panels;

namespace {

// The board's title by table (A, B, then the server's C and D): the network tables have
// titles of their own, so a player can tell a world table from a local one.
constexpr std::array<int, 4> kBoardTitles = {83, 84, 85, 81};
constexpr uint64_t kStatsTicks = 1000;
constexpr uint64_t kGameOverTicks = 180;
constexpr uint64_t kDemoPanelCalls = 800;
constexpr int kMusicModePieces = 0;
constexpr int kLevelsPerRound = 6;
constexpr const char* kNoName = "...";
constexpr int kDialogOk = 1, kDialogCancelled = -1;

bool SkipPressed() {
    return LogicInput.keyPressed(SkipKey()) != 0;
}
bool SkipHeld() {
    return LogicInput.keyDown(SkipKey()) != 0;
}

// "m:ss"; a clock below zero reads 0:00.
void FormatClock(int seconds, char* out, size_t outSize) {
    if (seconds < 0) seconds = 0;
    const int m = seconds / 60, s = seconds % 60;
    std::snprintf(out, outSize, s < 10 ? "%d:0%d" : "%d:%d", m, s);
}

// The largest multiple of the classic target not above score.
int FloorToPeriod(int score) {
    if (PlayRules.LevelPoints <= 0) return score;
    return score / PlayRules.LevelPoints * PlayRules.LevelPoints;
}

void CopyName(char* to, size_t toSize, const char* from, size_t fromSize) {
    const size_t n = strnlen(from, std::min(fromSize, toSize - 1));
    std::memcpy(to, from, n);
    to[n] = '\0';
}

bool BannerRests() {
    return Banner.transition == 0;
}

// What the demo's panels are doing, for the trace of the input that ends the demo.
const char* DemoPhase() {
    if (Panels.DemoBannerShown) {
        if (Banner.transition == kInputShow) return "banner flies in";
        return Banner.transition == kInputFlyOut ? "banner flies out" : "banner rests";
    }
    if (ScoreBoard.state == kInputShow) return "board flies in";
    return ScoreBoard.state == kInputFlyOut ? "board flies out" : "board rests";
}

// A click or the skip key ends the demo in whichever phase it lands, the end of the demo's
// levels once a panel rests; the panel that is up carries it out as soon as it can.
void EndDemo(bool alreadyEnding, bool byInput) {
    LevelFlow.DemoEnded = 0;
    CameraMotion.CameraScrollRequest = 0;
    if (!alreadyEnding) Trace(byInput ? "demo input %s" : "demo ended %s", DemoPhase());
}

void FadeToMainMenu() {
    StartFade(1);
}

// The last play frame has a banner or the level-start fade over the scene: a capture of it
// would freeze them behind the panel.
bool OverlaidPlayFrame() {
    return App.AppState == kStatePlaying &&
           (Banner.type != 0 || SceneEffects.LevelStartFadeTicks.load() > 0);
}

void CaptureView() {
    if (OverlaidPlayFrame())
        Rendering.SceneCapturePending = 1;
    else
        CaptureBackBuffer();
}

void CaptureWithHud() {
    if (OverlaidPlayFrame()) {
        Rendering.SceneCapturePending = 1;
        return;
    }
    GameHud::Draw();
    CaptureBackBuffer();
}

void OpenResultBanner(int type, uint64_t& deadline) {
    StopAllSounds();
    CaptureWithHud();
    ScreenBanner::Run(BannerShow(type));
    App.AppState = kStateLevelPanels;
    deadline = StepClocks.UiTick + kResultBannerTicks;
}

int LevelKindNow() {
    const int n = Play.LevelNumber.load();
    return n >= 0 && n < kLevelKindCount ? PlayRules.LevelKindTable[n] : 0;
}

// Step 2: the name input has been answered (or could not open).
void FinishNameEntry() {
    int answer = kDialogCancelled;
    if (!Panels.NameEntryFailed) {
        answer =
            NameEntryDialog.result(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName);
        if (answer == 0) return;
    }
    Profile.LastHighScoreName[sizeof Profile.LastHighScoreName - 1] = '\0';
    if (answer != kDialogOk && Profile.LastHighScoreName[0] == '\0')
        CopyName(Profile.LastHighScoreName, sizeof Profile.LastHighScoreName, kNoName,
                 std::strlen(kNoName));
    else
        StoreProfileText(ProfileText::LastHighScoreName, Profile.LastHighScoreName);
    Panels.NameEntryPending = 0;
    Panels.NameEntryFailed = 0;
    if (Play.GameMode == kGameModeArcade) {
        HighScoresA.SetSubmitted(kHighScoreEntryCount - 1, 0);
        InsertHighScore(kHighScoreEntryCount - 1, Profile.LastHighScoreName,
                        LevelKindNow() + kLevelsPerRound * LevelStart.CampaignRound, Scoring.Score,
                        HighScoresA);
    } else {
        HighScoresB.SetSubmitted(kHighScoreEntryCount - 1, 0);
        InsertHighScore(kHighScoreEntryCount - 1, Profile.LastHighScoreName, LevelKindNow(),
                        Scoring.Score, HighScoresB);
    }
    SaveSettings();
    StartDemoLevel(1);
    PlaySelectedMusic();
}

void PollTimeUp(bool click) {
    RunScreenBanner(0);
    if (BannerRests() && (click || StepClocks.UiTick > Panels.TimeUpPanelDeadline || SkipPressed()))
        CloseTimeUpPanel();
    if (Panels.TimeUpResult != kBannerTimeUp) return;
    Panels.TimeUpResult = 0;
    ClearTimeUpFlag();
    if (!Play.SinglePlayerFlag) {
        OpenMatchResults();
    } else if (Scoring.Score > BossPhase.HighScoreEntryThreshold && !LogicStep.DebugKeysOn) {
        if (!Panels.LevelResultsShown) OpenLevelResults();
    } else {
        StartDemoLevel(0);
    }
}

void PollLevelResults(bool click) {
    RunScreenBanner(0);
    if (BannerRests() && (click || StepClocks.UiTick > Panels.LevelResultsDeadline || SkipHeld()))
        CloseLevelResults();
    if (Panels.LevelResultsResult != kBannerLevelResults) return;
    Panels.LevelResultsResult = 0;
    ClearLevelResultsFlag();
    if (Panels.ContinueAfterResults) {
        Panels.ContinueAfterResults = 0;
        StepClocks.WorldFrozen = BossEntryHoldsWorld() ? 1 : 0;
        SetActivePanel(kPanelNone);
        App.AppState = kStatePlaying;
    } else if (Panels.TimeUpFollowUp) {
        OpenTimeUpPanel();
    } else {
        OpenNameEntry();
    }
}

void PollMatchResults(bool click) {
    RunScreenBanner(0);
    if (BannerRests() && (click || StepClocks.UiTick > Panels.MatchResultsDeadline || SkipHeld()))
        CloseMatchResults();
    if (Panels.MatchResultsResult != kBannerMatchResults) return;
    Panels.MatchResultsResult = 0;
    ClearMatchResultsFlag();
    ReturnToMenuFromNetGame();
}

void PollDemoBanner(bool click) {
    RunScreenBanner(0);
    const bool rests = BannerRests() && Banner.type != 0;
    const bool input = click || SkipHeld();
    if (input || (LevelFlow.DemoEnded && rests)) {
        EndDemo(Panels.DemoBannerClosedByInput != 0, input);
        Panels.DemoBannerClosedByInput = 1;
    }
    // Also the first call at rest after a fly-in that the input landed in.
    if (Panels.DemoBannerClosedByInput && rests) CloseDemoBanner();
    if (Panels.DemoBannerResult != kBannerDemo) return;
    Panels.DemoBannerResult = 0;
    ClearDemoBannerFlag();
    if (Panels.DemoBannerClosedByInput) {
        FadeToMainMenu();
    } else if (LevelFlow.DemoNextTable) {
        FillHighScoreBoardB();
        OpenHighScoreTable(1);
        LevelFlow.DemoNextTable = 0;
    } else {
        FillHighScoreBoardA();
        OpenHighScoreTable(0);
        LevelFlow.DemoNextTable = 1;
    }
}

void PollCredits(bool click) {
    const int r = CreditsScreen::Run(click || SkipHeld() ? kInputFlyOut : 0);
    if (r == 0) return;
    Panels.CreditsResult = r;
    CloseCredits();
    MenuScreen::Open(Startup.ScreenWidth, Startup.ScreenHeight, Menu.MenuFileName, &FontsA,
                     "Menu_00");
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
}

int ShowNameInput(const char* title, const char* text, int maxLength) {
    return Dialogs.ShowTextInput(title, text, maxLength);
}
int NameInputResult(char* text, size_t size) {
    return Dialogs.GetTextInputResult(text, size);
}

}  // namespace

NameEntryDialogCalls DefaultNameEntryDialog() {
    return {ShowNameInput, NameInputResult};
}
NameEntryDialogCalls NameEntryDialog = DefaultNameEntryDialog();

int SkipKey() {
    return Profile.SettingsBlock.keyCodes[kEscapeKeySlot];
}

void SetActivePanel(int panel) {
    if (panel != Panels.ActivePanel) Trace("panel %d", panel);
    Panels.ActivePanel = panel;
}

void PollScreenPanels() {
    const bool click = MouseButtonPressed(1) != 0;
    // The play view's HUD, banner and statistics, or the statistics over the panels.
    if (App.AppState == kStatePlaying) {
        GameHud::Update();
        if (!Panels.DemoBannerShown) RunScreenBanner(0);
        if (Panels.LevelStatsActive) PollLevelStats();
    } else if (App.AppState == kStateLevelPanels && Panels.LevelStatsActive) {
        PollLevelStats();
    }
    if (Panels.NameEntryPending) FinishNameEntry();
    // The post-level panels and the demo banner, which a click moves on.
    if (Panels.TimeUpPanelShown) PollTimeUp(click);
    if (Panels.LevelResultsShown) PollLevelResults(click);
    if (Panels.MatchResultsShown) PollMatchResults(click);
    if (Panels.DemoBannerShown) PollDemoBanner(click);
    if (Credits.CreditsShown) PollCredits(click);
    // The network menu waits for the level-start fade.
    if (SceneEffects.LevelStartFadeTicks.load() <= 0) UpdateNetworkMenu();
}

void PollHighScoreBoard() {
    if (!Panels.HighScoreBoardShown) return;
    const int r = HighScoreBoard::Run(0);
    if (r != 0) Panels.HighScoreBoardResult = r;
    const bool leaving =
        LevelFlow.DemoActive && Panels.HighScoreBoardFollowUp == BoardFollowUp::FadeToMenu;
    if (r == kPanelShown) {
        if (leaving)
            HideHighScoreBoard();  // the input came while it flew in
        else
            HighScoreBoard::Run(kInputStep);
    }
    // A board that has flown out leads on to what was asked after it.
    if (Panels.HighScoreBoardResult == kPanelGone) {
        Panels.HighScoreBoardResult = 0;
        Panels.HighScoreBoardShown = 0;
        switch (Panels.HighScoreBoardFollowUp) {
            case BoardFollowUp::DemoBanner:
                if (Panels.NextDemoLevelRequest) {
                    Panels.NextDemoLevelRequest = 0;
                    FinishLevel();
                }
                OpenDemoBanner();
                break;
            case BoardFollowUp::FadeToMenu:
                FadeToMainMenu();
                Panels.HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
                break;
            case BoardFollowUp::MenuFliesIn:
                MenuCommands.MenuInput = kInputShow;
                MenuScreen::Run(kInputShow);
                break;
        }
        return;
    }
    // A board at rest closes on a click, a skip or the demo's end; over the demo an input
    // while the board flies in or out counts too.
    const bool shown =
        Panels.HighScoreBoardResult == kPanelShown || Panels.HighScoreBoardResult == kPanelStepped;
    const bool input = MouseButtonPressed(1) || SkipPressed();
    if (!(shown && (input || LevelFlow.DemoEnded)) && !(LevelFlow.DemoActive && input)) return;
    if (LevelFlow.DemoActive) {
        EndDemo(leaving, input);
        Panels.HighScoreBoardFollowUp = BoardFollowUp::FadeToMenu;
    } else {
        LevelFlow.DemoEnded = 0;
        CameraMotion.CameraScrollRequest = 0;
        Panels.HighScoreBoardFollowUp = BoardFollowUp::MenuFliesIn;
        PlaySelectedMusic();
    }
    if (shown) HideHighScoreBoard();
}

void PollLevelStats() {
    if (LevelStatsScreen::Run(0) == kPanelGone) {
        LevelFlow.LevelStatsResult = kPanelGone;
        LoadBackgroundPicture();
    }
}

void CycleDemoPanels() {
    if (StepClocks.LogicCallCount <= kDemoPanelCalls) return;
    StepClocks.LogicCallCount = 0;
    if (Panels.DemoBannerShown) {
        CloseDemoBanner();
        return;
    }
    HideHighScoreBoard();
    Panels.DemoCycleCounter = static_cast<int16_t>(Panels.DemoCycleCounter + 1);
    if (Panels.DemoCycleCounter % 2 != 0) {
        Panels.NextDemoLevelRequest = 0;
        return;
    }
    const int level = Play.LevelNumber.load();
    if (level == kLastCampaignLevel || level == kSecondBossLevel) {
        LevelFlow.DemoEnded = 1;
        Combos.FrankPower = Combos.FrankPowerStart;
        return;
    }
    Panels.NextDemoLevelRequest = 1;
    if (LevelKindNow() == Profile.SettingsBlock.highestLevel) {
        LevelFlow.DemoEnded = 1;
        Combos.FrankPower = Combos.FrankPowerStart;
    }
}

void DrawActivePanel() {
    switch (Panels.ActivePanel) {
        case kPanelStatistics:
            LevelStatsScreen::Draw();
            break;
        case kPanelNameEntry:
            if (Panels.NameEntryPending) DrawCrosshair();
            break;
        case kPanelTimeUp:
        case kPanelLevelResults:
            ScreenBanner::ScrollDraw(0, 0);
            break;
        default:
            break;
    }
}

void LeaveWeaponChooser() {
    // The camera's travel to the boss holds the field however the chooser closes.
    if (Play.SinglePlayerFlag) StepClocks.WorldFrozen = BossEntryHoldsWorld() ? 1 : 0;
    Panels.WeaponChooserOpen = 0;
    CameraMotion.EdgeScrollOn = 1;
}

void CloseWeaponChooser() {
    WeaponPanel::Update(kPanelCloseChooser);
    LeaveWeaponChooser();
}

namespace {

// The slots whose players are in this game: the host's clients by their slots, a client's host,
// itself and the others the settings named.
std::array<bool, kPlayerSlotCount> SlotsInGame(size_t local) {
    std::array<bool, kPlayerSlotCount> in{};
    in[local] = true;
    in[kPlayerSlotCount - 1] = true;
    if (SessionRoles.NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i)
            in[static_cast<size_t>(i)] = GameEvents.PlayerSlotActive[i];
    } else {
        for (int i = 0; i + 1 < SettingsExchange.NetClientCount && i < kClientSlotCount; ++i) {
            const int s = SettingsExchange.OtherPlayerSlots[static_cast<size_t>(i)];
            if (s >= 0 && s < kClientSlotCount) in[static_cast<size_t>(s)] = true;
        }
    }
    return in;
}

}  // namespace

void RecordFinalScore() {
    const size_t local = static_cast<size_t>(NormalizePlayerSlot(SessionRoles.LocalPlayerSlot));
    GameEvents.PlayerScores[local] = Scoring.Score;
    CopyName(GameEvents.PlayerNames[local], kPlayerNameSize, Profile.PlayerNickname,
             sizeof Profile.PlayerNickname);
    const std::array<bool, kPlayerSlotCount> in = SlotsInGame(local);
    GameEvents.BestPlayerScore = -1;
    for (size_t s = 0; s < GameEvents.PlayerScores.size(); ++s) {
        // A player who left wins nothing. A score never changed is never sent: a player still
        // in the game with none reported has 0, as on its own screen, so a tie names the same
        // (lowest) slot on every copy.
        if (GameEvents.PlayerLeftGame[s] || (GameEvents.PlayerScores[s] < 0 && !in[s])) continue;
        const int score = GameEvents.PlayerScores[s] < 0 ? 0 : GameEvents.PlayerScores[s];
        if (score > GameEvents.BestPlayerScore) {
            GameEvents.BestPlayerScore = score;
            CopyName(GameEvents.BestPlayerName, kPlayerNameSize, GameEvents.PlayerNames[s],
                     kPlayerNameSize);
        }
    }
}

void SwitchHudToEndMode(int keepScores) {
    GameHud::SetMode(keepScores ? 3 : 2);
    ScreenBanner::InitScorePopups(Startup.ScreenWidth, Startup.ScreenHeight);
}

void EnterLevelEndHud(int keepScores) {
    SwitchHudToEndMode(keepScores);
    HudData.LevelEndHudActive = 1;
    Panels.LevelEndLock = 1;
    if (Play.GameMode == kGameModeClassic) Combos.LevelOver = 1;
}

// Shown over a capture of the last frame with the HUD on it. A session lost from here on no
// longer turns into the game-over screen.
void OpenTimeUpPanel() {
    SessionRoles.IgnoreSessionLoss = 1;
    OpenResultBanner(kBannerTimeUp, Panels.TimeUpPanelDeadline);
    Panels.TimeUpPanelShown = 1;
    Panels.TimeUpResult = 0;
    SetActivePanel(kPanelTimeUp);
}

void OpenLevelResults() {
    OpenResultBanner(kBannerLevelResults, Panels.LevelResultsDeadline);
    Panels.LevelResultsShown = 1;
    Panels.LevelResultsResult = 0;
    SetActivePanel(kPanelLevelResults);
}

void OpenIntermissionResults() {
    OpenLevelResults();
    Panels.ContinueAfterResults = 1;
}

// The panel drawn stays the time-up panel's, which shows this banner too.
void OpenMatchResults() {
    StopAllSounds();
    CaptureWithHud();
    RecordFinalScore();
    Trace("results winner %d %s", GameEvents.BestPlayerScore, GameEvents.BestPlayerName);
    InitScreenBanner(Startup.ScreenWidth, Startup.ScreenHeight, GameEvents.BestPlayerName);
    ScreenBanner::Run(BannerShow(kBannerMatchResults));
    Panels.MatchResultsShown = 1;
    Panels.MatchResultsResult = 0;
    App.AppState = kStateLevelPanels;
    Panels.MatchResultsDeadline = StepClocks.UiTick + kResultBannerTicks;
}

void OpenGameOver() {
    SessionRoles.NetSessionLost = 0;
    if (!GameEvents.WaitingForStart) CaptureWithHud();
    App.AppState = kStateGameOver;
    Rendering.GameOverDeadline = StepClocks.UiTick + kGameOverTicks;
    ScreenBanner::Run(BannerShow(kBannerGameOver));
}

void OpenDemoBanner() {
    RunScreenBanner(BannerShow(kBannerDemo));
    // Shown again over the next demo level, after a fade that an input may have landed in.
    if (!Panels.DemoBannerShown) Panels.DemoBannerClosedByInput = 0;
    Panels.DemoBannerShown = 1;
    Panels.DemoBannerResult = 0;
    SetActivePanel(kPanelDemoBanner);
}

void OpenNameEntry() {
    // The field takes the whole remembered name's size; the dialog cuts at 10 characters.
    Panels.NameEntryFailed = NameEntryDialog.show(LanguageString(kStringNameEntryTitle),
                                                  Profile.LastHighScoreName, kNameEntryMaxChars) < 0
                                 ? 1
                                 : 0;
    if (Profile.SettingsBlock.musicMode == kMusicModePieces) PlayMusic("ENTRY.PCM");
    Panels.NameEntryPending = 1;
    SetActivePanel(kPanelNameEntry);
}

// The statistics run for 1000 ticks unless clicked away.
void OpenStatistics() {
    // The play stops: its sounds, the hit bonuses, the picture behind the panel.
    StopAllSounds();
    if (!AllBonusFlagsSet()) EvalHitBonusesLevels5To7();
    CaptureView();
    App.AppState = kStateLevelPanels;
    if (Profile.SettingsBlock.musicMode == kMusicModePieces) PlayMusic("STATS.PCM");
    // The time shown: the bonus level's carried or classic seconds, else the level clock.
    const bool bonus = Play.LevelNumber == kBonusLevel;
    const bool byTime = bonus && Play.BonusFromArcade;
    int seconds = LevelFlow.LevelClock.load();
    if (bonus) {
        seconds = byTime ? LevelStart.ClassicSecondsPlayed.load() : PlayRules.CarriedClock;
        PlayRules.LevelScoreBase = Scoring.Score - FloorToPeriod(LevelFlow.LevelStartScore);
    }
    char time[kLevelStatsTimeBytes];
    FormatClock(seconds, time, sizeof time);
    const bool classic = Play.GameMode == kGameModeClassic;
    LevelStatsScreen::Open(
        Startup.ScreenWidth, Startup.ScreenHeight, &FontsA, LanguageString(kStringStatsTitle),
        LanguageString(kStringStatsFirstLabel), LanguageString(kStringStatsFirstLabel + 1),
        LanguageString(kStringStatsFirstLabel + 2), LanguageString(kStringStatsFirstLabel + 3),
        LanguageString(classic && !byTime ? kStringStatsTimeLabel : kStringStatsPenaltyLabel),
        Weapons.ShotsFired, Weapons.ShotsHit, Scoring.Score, classic ? 0 : Scoring.PenaltyTotal,
        time);
    Panels.LevelStatsActive = 1;
    Panels.LevelStatsHidden = 0;
    LevelFlow.LevelStatsResult = 0;
    SetActivePanel(kPanelStatistics);
    LevelFlow.StatsEndTick = StepClocks.GameTick + kStatsTicks;
}

void OpenHighScoreTable(int table) {
    const int last = static_cast<int>(kBoardTitles.size()) - 1;
    const int title = kBoardTitles[static_cast<size_t>(std::clamp(table, 0, last))];
    Trace("board %d title %d", table, title);
    HighScoreBoard::Open(Startup.ScreenWidth, Startup.ScreenHeight, &FontsA, LanguageString(title));
    Panels.HighScoreBoardShown = 1;
    Panels.HighScoreBoardResult = 0;
    Panels.HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
    SetActivePanel(kPanelBoard);
}

void HideHighScoreBoard() {
    const int input = GameRand() % 2 != 0 ? BoardHideInput(0) : BoardHideInput(1);
    int r = HighScoreBoard::Run(input);
    // The call that sees the fly-in or the row stepping end takes no request: ask again.
    if (r == kPanelShown || r == kPanelStepped) r = HighScoreBoard::Run(input);
    // The call that sees the fly-out end answers for it, once: the board's poll must see it.
    if (r != 0) Panels.HighScoreBoardResult = r;
}

void HideLevelStatsOnce() {
    if (Panels.LevelStatsHidden) return;
    Panels.LevelStatsHidden = 1;
    LevelStatsScreen::Run(kInputFlyOut);
}

void OpenCredits() {
    CreditsScreen::Open(Startup.ScreenWidth, Startup.ScreenHeight, kCreditsFileName, &FontsA,
                        kCreditsFirstSection);
    Credits.CreditsShown = 1;
    Panels.CreditsResult = 0;
    SetActivePanel(kPanelCredits);
}

void CloseCredits() {
    Credits.CreditsShown = 0;
    SetActivePanel(kPanelMenu);
}

int RunScreenBanner(int flags) {
    const int r = ScreenBanner::Run(flags);
    switch (r) {
        case kBannerTimeUp:
            Panels.TimeUpResult = r;
            break;
        case kBannerDemo:
            Panels.DemoBannerResult = r;
            break;
        case kBannerLevelResults:
            Panels.LevelResultsResult = r;
            break;
        case kBannerMatchResults:
            Panels.MatchResultsResult = r;
            break;
        default:
            break;
    }
    return r;
}

void CloseTimeUpPanel() {
    RunScreenBanner(kInputFlyOut);
}
void CloseLevelResults() {
    RunScreenBanner(kInputFlyOut);
}
void CloseMatchResults() {
    RunScreenBanner(kInputFlyOut);
}
void CloseDemoBanner() {
    RunScreenBanner(kInputFlyOut);
}
void ClearTimeUpFlag() {
    Panels.TimeUpPanelShown = 0;
}
void ClearLevelResultsFlag() {
    Panels.LevelResultsShown = 0;
}
void ClearMatchResultsFlag() {
    Panels.MatchResultsShown = 0;
}
void ClearLevelEndLock() {
    Panels.LevelEndLock = 0;
}

void ClearDemoBannerFlag() {
    Panels.DemoBannerShown = 0;
}

void ResetPanelsState() {
    Panels = PanelsState{};
    Credits.CreditsShown = 0;
    NameEntryDialog = DefaultNameEntryDialog();
}
