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
#include "game/weapons.h"
#include "graphics/frame_pacing.h"
#include "net/network_menu.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"

int ActivePanel = 0;
uint8_t HighScoreBoardShown = 0;
uint8_t LevelStatsActive = 0;
uint8_t WeaponChooserOpen = 0;
uint8_t LevelEndLock = 0;
uint8_t TimeUpPanelShown = 0;
uint8_t LevelResultsShown = 0;
uint8_t MatchResultsShown = 0;
uint8_t DemoBannerShown = 0;
uint8_t NameEntryPending = 0;
uint64_t TimeUpPanelDeadline = 0;
uint64_t LevelResultsDeadline = 0;
uint64_t MatchResultsDeadline = 0;
int TimeUpResult = 0;
int LevelResultsResult = 0;
int MatchResultsResult = 0;
int DemoBannerResult = 0;
int HighScoreBoardResult = 0;
int CreditsResult = 0;
uint8_t ContinueAfterResults = 0;
uint8_t TimeUpFollowUp = 0;
BoardFollowUp HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
uint8_t DemoBannerClosedByInput = 0;
int16_t DemoCycleCounter = 0;
uint8_t NextDemoLevelRequest = 0;
uint8_t LevelStatsHidden = 0;
uint8_t NameEntryFailed = 0;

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
    if (LevelPoints <= 0) return score;
    return score / LevelPoints * LevelPoints;
}

void CopyName(char* to, size_t toSize, const char* from, size_t fromSize) {
    const size_t n = strnlen(from, std::min(fromSize, toSize - 1));
    std::memcpy(to, from, n);
    to[n] = '\0';
}

bool BannerRests() {
    return ScreenBanner::transition == 0;
}

// What the demo's panels are doing, for the trace of the input that ends the demo.
const char* DemoPhase() {
    if (DemoBannerShown) {
        if (ScreenBanner::transition == kInputShow) return "banner flies in";
        return ScreenBanner::transition == kInputFlyOut ? "banner flies out" : "banner rests";
    }
    if (HighScoreBoard::state == kInputShow) return "board flies in";
    return HighScoreBoard::state == kInputFlyOut ? "board flies out" : "board rests";
}

// A click or the skip key ends the demo in whichever phase it lands, the end of the demo's
// levels once a panel rests; the panel that is up carries it out as soon as it can.
void EndDemo(bool alreadyEnding, bool byInput) {
    DemoEnded = 0;
    CameraMotion.CameraScrollRequest = 0;
    if (!alreadyEnding) Trace(byInput ? "demo input %s" : "demo ended %s", DemoPhase());
}

void FadeToMainMenu() {
    StartFade(1);
}

// The last play frame has a banner or the level-start fade over the scene: a capture of it
// would freeze them behind the panel.
bool OverlaidPlayFrame() {
    return AppState == kStatePlaying && (ScreenBanner::type != 0 || LevelStartFadeTicks.load() > 0);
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
    AppState = kStateLevelPanels;
    deadline = UiTick + kResultBannerTicks;
}

int LevelKindNow() {
    const int n = LevelNumber.load();
    return n >= 0 && n < kLevelKindCount ? LevelKindTable[n] : 0;
}

// Step 2: the name input has been answered (or could not open).
void FinishNameEntry() {
    int answer = kDialogCancelled;
    if (!NameEntryFailed) {
        answer = NameEntryDialog.result(LastHighScoreName, sizeof LastHighScoreName);
        if (answer == 0) return;
    }
    LastHighScoreName[sizeof LastHighScoreName - 1] = '\0';
    if (answer != kDialogOk && LastHighScoreName[0] == '\0')
        CopyName(LastHighScoreName, sizeof LastHighScoreName, kNoName, std::strlen(kNoName));
    else
        StoreProfileText(ProfileText::LastHighScoreName, LastHighScoreName);
    NameEntryPending = 0;
    NameEntryFailed = 0;
    if (GameMode == kGameModeArcade) {
        HighScoresA.SetSubmitted(kHighScoreEntryCount - 1, 0);
        InsertHighScore(kHighScoreEntryCount - 1, LastHighScoreName,
                        LevelKindNow() + kLevelsPerRound * CampaignRound, Score, HighScoresA);
    } else {
        HighScoresB.SetSubmitted(kHighScoreEntryCount - 1, 0);
        InsertHighScore(kHighScoreEntryCount - 1, LastHighScoreName, LevelKindNow(), Score,
                        HighScoresB);
    }
    SaveSettings();
    StartDemoLevel(1);
    PlaySelectedMusic();
}

void PollTimeUp(bool click) {
    RunScreenBanner(0);
    if (BannerRests() && (click || UiTick > TimeUpPanelDeadline || SkipPressed()))
        CloseTimeUpPanel();
    if (TimeUpResult != kBannerTimeUp) return;
    TimeUpResult = 0;
    ClearTimeUpFlag();
    if (!SinglePlayerFlag) {
        OpenMatchResults();
    } else if (Score > BossPhase.HighScoreEntryThreshold && !DebugKeysOn) {
        if (!LevelResultsShown) OpenLevelResults();
    } else {
        StartDemoLevel(0);
    }
}

void PollLevelResults(bool click) {
    RunScreenBanner(0);
    if (BannerRests() && (click || UiTick > LevelResultsDeadline || SkipHeld()))
        CloseLevelResults();
    if (LevelResultsResult != kBannerLevelResults) return;
    LevelResultsResult = 0;
    ClearLevelResultsFlag();
    if (ContinueAfterResults) {
        ContinueAfterResults = 0;
        WorldFrozen = BossEntryHoldsWorld() ? 1 : 0;
        SetActivePanel(kPanelNone);
        AppState = kStatePlaying;
    } else if (TimeUpFollowUp) {
        OpenTimeUpPanel();
    } else {
        OpenNameEntry();
    }
}

void PollMatchResults(bool click) {
    RunScreenBanner(0);
    if (BannerRests() && (click || UiTick > MatchResultsDeadline || SkipHeld()))
        CloseMatchResults();
    if (MatchResultsResult != kBannerMatchResults) return;
    MatchResultsResult = 0;
    ClearMatchResultsFlag();
    ReturnToMenuFromNetGame();
}

void PollDemoBanner(bool click) {
    RunScreenBanner(0);
    const bool rests = BannerRests() && ScreenBanner::type != 0;
    const bool input = click || SkipHeld();
    if (input || (DemoEnded && rests)) {
        EndDemo(DemoBannerClosedByInput != 0, input);
        DemoBannerClosedByInput = 1;
    }
    // Also the first call at rest after a fly-in that the input landed in.
    if (DemoBannerClosedByInput && rests) CloseDemoBanner();
    if (DemoBannerResult != kBannerDemo) return;
    DemoBannerResult = 0;
    ClearDemoBannerFlag();
    if (DemoBannerClosedByInput) {
        FadeToMainMenu();
    } else if (DemoNextTable) {
        FillHighScoreBoardB();
        OpenHighScoreTable(1);
        DemoNextTable = 0;
    } else {
        FillHighScoreBoardA();
        OpenHighScoreTable(0);
        DemoNextTable = 1;
    }
}

void PollCredits(bool click) {
    const int r = CreditsScreen::Run(click || SkipHeld() ? kInputFlyOut : 0);
    if (r == 0) return;
    CreditsResult = r;
    CloseCredits();
    MenuScreen::Open(ScreenWidth, ScreenHeight, MenuFileName, &FontsA, "Menu_00");
    RefreshMeasurePending = 1;
    FrameRateApplied = 0;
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
    return SettingsBlock.keyCodes[kEscapeKeySlot];
}

void SetActivePanel(int panel) {
    if (panel != ActivePanel) Trace("panel %d", panel);
    ActivePanel = panel;
}

void PollScreenPanels() {
    const bool click = MouseButtonPressed(1) != 0;
    // The play view's HUD, banner and statistics, or the statistics over the panels.
    if (AppState == kStatePlaying) {
        GameHud::Update();
        if (!DemoBannerShown) RunScreenBanner(0);
        if (LevelStatsActive) PollLevelStats();
    } else if (AppState == kStateLevelPanels && LevelStatsActive) {
        PollLevelStats();
    }
    if (NameEntryPending) FinishNameEntry();
    // The post-level panels and the demo banner, which a click moves on.
    if (TimeUpPanelShown) PollTimeUp(click);
    if (LevelResultsShown) PollLevelResults(click);
    if (MatchResultsShown) PollMatchResults(click);
    if (DemoBannerShown) PollDemoBanner(click);
    if (CreditsShown) PollCredits(click);
    // The network menu waits for the level-start fade.
    if (LevelStartFadeTicks.load() <= 0) UpdateNetworkMenu();
}

void PollHighScoreBoard() {
    if (!HighScoreBoardShown) return;
    const int r = HighScoreBoard::Run(0);
    if (r != 0) HighScoreBoardResult = r;
    const bool leaving = DemoActive && HighScoreBoardFollowUp == BoardFollowUp::FadeToMenu;
    if (r == kPanelShown) {
        if (leaving)
            HideHighScoreBoard();  // the input came while it flew in
        else
            HighScoreBoard::Run(kInputStep);
    }
    // A board that has flown out leads on to what was asked after it.
    if (HighScoreBoardResult == kPanelGone) {
        HighScoreBoardResult = 0;
        HighScoreBoardShown = 0;
        switch (HighScoreBoardFollowUp) {
            case BoardFollowUp::DemoBanner:
                if (NextDemoLevelRequest) {
                    NextDemoLevelRequest = 0;
                    FinishLevel();
                }
                OpenDemoBanner();
                break;
            case BoardFollowUp::FadeToMenu:
                FadeToMainMenu();
                HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
                break;
            case BoardFollowUp::MenuFliesIn:
                MenuInput = kInputShow;
                MenuScreen::Run(kInputShow);
                break;
        }
        return;
    }
    // A board at rest closes on a click, a skip or the demo's end; over the demo an input
    // while the board flies in or out counts too.
    const bool shown = HighScoreBoardResult == kPanelShown || HighScoreBoardResult == kPanelStepped;
    const bool input = MouseButtonPressed(1) || SkipPressed();
    if (!(shown && (input || DemoEnded)) && !(DemoActive && input)) return;
    if (DemoActive) {
        EndDemo(leaving, input);
        HighScoreBoardFollowUp = BoardFollowUp::FadeToMenu;
    } else {
        DemoEnded = 0;
        CameraMotion.CameraScrollRequest = 0;
        HighScoreBoardFollowUp = BoardFollowUp::MenuFliesIn;
        PlaySelectedMusic();
    }
    if (shown) HideHighScoreBoard();
}

void PollLevelStats() {
    if (LevelStatsScreen::Run(0) == kPanelGone) {
        LevelStatsResult = kPanelGone;
        LoadBackgroundPicture();
    }
}

void CycleDemoPanels() {
    if (LogicCallCount <= kDemoPanelCalls) return;
    LogicCallCount = 0;
    if (DemoBannerShown) {
        CloseDemoBanner();
        return;
    }
    HideHighScoreBoard();
    DemoCycleCounter = static_cast<int16_t>(DemoCycleCounter + 1);
    if (DemoCycleCounter % 2 != 0) {
        NextDemoLevelRequest = 0;
        return;
    }
    const int level = LevelNumber.load();
    if (level == kLastCampaignLevel || level == kSecondBossLevel) {
        DemoEnded = 1;
        FrankPower = FrankPowerStart;
        return;
    }
    NextDemoLevelRequest = 1;
    if (LevelKindNow() == SettingsBlock.highestLevel) {
        DemoEnded = 1;
        FrankPower = FrankPowerStart;
    }
}

void DrawActivePanel() {
    switch (ActivePanel) {
        case kPanelStatistics:
            LevelStatsScreen::Draw();
            break;
        case kPanelNameEntry:
            if (NameEntryPending) DrawCrosshair();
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
    if (SinglePlayerFlag) WorldFrozen = BossEntryHoldsWorld() ? 1 : 0;
    WeaponChooserOpen = 0;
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
    if (NetIsHost) {
        for (int i = 0; i < kClientSlotCount; ++i) in[static_cast<size_t>(i)] = PlayerSlotActive[i];
    } else {
        for (int i = 0; i + 1 < NetClientCount && i < kClientSlotCount; ++i) {
            const int s = OtherPlayerSlots[static_cast<size_t>(i)];
            if (s >= 0 && s < kClientSlotCount) in[static_cast<size_t>(s)] = true;
        }
    }
    return in;
}

}  // namespace

void RecordFinalScore() {
    const size_t local = static_cast<size_t>(NormalizePlayerSlot(LocalPlayerSlot));
    PlayerScores[local] = Score;
    CopyName(PlayerNames[local], kPlayerNameSize, PlayerNickname, sizeof PlayerNickname);
    const std::array<bool, kPlayerSlotCount> in = SlotsInGame(local);
    BestPlayerScore = -1;
    for (size_t s = 0; s < PlayerScores.size(); ++s) {
        // A player who left wins nothing. A score never changed is never sent: a player still
        // in the game with none reported has 0, as on its own screen, so a tie names the same
        // (lowest) slot on every copy.
        if (PlayerLeftGame[s] || (PlayerScores[s] < 0 && !in[s])) continue;
        const int score = PlayerScores[s] < 0 ? 0 : PlayerScores[s];
        if (score > BestPlayerScore) {
            BestPlayerScore = score;
            CopyName(BestPlayerName, kPlayerNameSize, PlayerNames[s], kPlayerNameSize);
        }
    }
}

void SwitchHudToEndMode(int keepScores) {
    GameHud::SetMode(keepScores ? 3 : 2);
    ScreenBanner::InitScorePopups(ScreenWidth, ScreenHeight);
}

void EnterLevelEndHud(int keepScores) {
    SwitchHudToEndMode(keepScores);
    LevelEndHudActive = 1;
    LevelEndLock = 1;
    if (GameMode == kGameModeClassic) LevelOver = 1;
}

// Shown over a capture of the last frame with the HUD on it. A session lost from here on no
// longer turns into the game-over screen.
void OpenTimeUpPanel() {
    IgnoreSessionLoss = 1;
    OpenResultBanner(kBannerTimeUp, TimeUpPanelDeadline);
    TimeUpPanelShown = 1;
    TimeUpResult = 0;
    SetActivePanel(kPanelTimeUp);
}

void OpenLevelResults() {
    OpenResultBanner(kBannerLevelResults, LevelResultsDeadline);
    LevelResultsShown = 1;
    LevelResultsResult = 0;
    SetActivePanel(kPanelLevelResults);
}

void OpenIntermissionResults() {
    OpenLevelResults();
    ContinueAfterResults = 1;
}

// The panel drawn stays the time-up panel's, which shows this banner too.
void OpenMatchResults() {
    StopAllSounds();
    CaptureWithHud();
    RecordFinalScore();
    Trace("results winner %d %s", BestPlayerScore, BestPlayerName);
    InitScreenBanner(ScreenWidth, ScreenHeight, BestPlayerName);
    ScreenBanner::Run(BannerShow(kBannerMatchResults));
    MatchResultsShown = 1;
    MatchResultsResult = 0;
    AppState = kStateLevelPanels;
    MatchResultsDeadline = UiTick + kResultBannerTicks;
}

void OpenGameOver() {
    NetSessionLost = 0;
    if (!WaitingForStart) CaptureWithHud();
    AppState = kStateGameOver;
    Rendering.GameOverDeadline = UiTick + kGameOverTicks;
    ScreenBanner::Run(BannerShow(kBannerGameOver));
}

void OpenDemoBanner() {
    RunScreenBanner(BannerShow(kBannerDemo));
    // Shown again over the next demo level, after a fade that an input may have landed in.
    if (!DemoBannerShown) DemoBannerClosedByInput = 0;
    DemoBannerShown = 1;
    DemoBannerResult = 0;
    SetActivePanel(kPanelDemoBanner);
}

void OpenNameEntry() {
    // The field takes the whole remembered name's size; the dialog cuts at 10 characters.
    NameEntryFailed = NameEntryDialog.show(LanguageString(kStringNameEntryTitle), LastHighScoreName,
                                           kNameEntryMaxChars) < 0
                          ? 1
                          : 0;
    if (SettingsBlock.musicMode == kMusicModePieces) PlayMusic("ENTRY.PCM");
    NameEntryPending = 1;
    SetActivePanel(kPanelNameEntry);
}

// The statistics run for 1000 ticks unless clicked away.
void OpenStatistics() {
    // The play stops: its sounds, the hit bonuses, the picture behind the panel.
    StopAllSounds();
    if (!AllBonusFlagsSet()) EvalHitBonusesLevels5To7();
    CaptureView();
    AppState = kStateLevelPanels;
    if (SettingsBlock.musicMode == kMusicModePieces) PlayMusic("STATS.PCM");
    // The time shown: the bonus level's carried or classic seconds, else the level clock.
    const bool bonus = LevelNumber == kBonusLevel;
    const bool byTime = bonus && BonusFromArcade;
    int seconds = LevelClock.load();
    if (bonus) {
        seconds = byTime ? ClassicSecondsPlayed.load() : CarriedClock;
        LevelScoreBase = Score - FloorToPeriod(LevelStartScore);
    }
    char time[kLevelStatsTimeBytes];
    FormatClock(seconds, time, sizeof time);
    const bool classic = GameMode == kGameModeClassic;
    LevelStatsScreen::Open(
        ScreenWidth, ScreenHeight, &FontsA, LanguageString(kStringStatsTitle),
        LanguageString(kStringStatsFirstLabel), LanguageString(kStringStatsFirstLabel + 1),
        LanguageString(kStringStatsFirstLabel + 2), LanguageString(kStringStatsFirstLabel + 3),
        LanguageString(classic && !byTime ? kStringStatsTimeLabel : kStringStatsPenaltyLabel),
        ShotsFired, ShotsHit, Score, classic ? 0 : PenaltyTotal, time);
    LevelStatsActive = 1;
    LevelStatsHidden = 0;
    LevelStatsResult = 0;
    SetActivePanel(kPanelStatistics);
    StatsEndTick = GameTick + kStatsTicks;
}

void OpenHighScoreTable(int table) {
    const int last = static_cast<int>(kBoardTitles.size()) - 1;
    const int title = kBoardTitles[static_cast<size_t>(std::clamp(table, 0, last))];
    Trace("board %d title %d", table, title);
    HighScoreBoard::Open(ScreenWidth, ScreenHeight, &FontsA, LanguageString(title));
    HighScoreBoardShown = 1;
    HighScoreBoardResult = 0;
    HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
    SetActivePanel(kPanelBoard);
}

void HideHighScoreBoard() {
    const int input = GameRand() % 2 != 0 ? BoardHideInput(0) : BoardHideInput(1);
    int r = HighScoreBoard::Run(input);
    // The call that sees the fly-in or the row stepping end takes no request: ask again.
    if (r == kPanelShown || r == kPanelStepped) r = HighScoreBoard::Run(input);
    // The call that sees the fly-out end answers for it, once: the board's poll must see it.
    if (r != 0) HighScoreBoardResult = r;
}

void HideLevelStatsOnce() {
    if (LevelStatsHidden) return;
    LevelStatsHidden = 1;
    LevelStatsScreen::Run(kInputFlyOut);
}

void OpenCredits() {
    CreditsScreen::Open(ScreenWidth, ScreenHeight, kCreditsFileName, &FontsA, kCreditsFirstSection);
    CreditsShown = 1;
    CreditsResult = 0;
    SetActivePanel(kPanelCredits);
}

void CloseCredits() {
    CreditsShown = 0;
    SetActivePanel(kPanelMenu);
}

int RunScreenBanner(int flags) {
    const int r = ScreenBanner::Run(flags);
    switch (r) {
        case kBannerTimeUp:
            TimeUpResult = r;
            break;
        case kBannerDemo:
            DemoBannerResult = r;
            break;
        case kBannerLevelResults:
            LevelResultsResult = r;
            break;
        case kBannerMatchResults:
            MatchResultsResult = r;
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
    TimeUpPanelShown = 0;
}
void ClearLevelResultsFlag() {
    LevelResultsShown = 0;
}
void ClearMatchResultsFlag() {
    MatchResultsShown = 0;
}
void ClearLevelEndLock() {
    LevelEndLock = 0;
}

void ClearDemoBannerFlag() {
    DemoBannerShown = 0;
}

void ResetPanelsState() {
    ActivePanel = 0;
    HighScoreBoardShown = LevelStatsActive = WeaponChooserOpen = LevelEndLock = 0;
    TimeUpPanelShown = LevelResultsShown = MatchResultsShown = DemoBannerShown = 0;
    NameEntryPending = NameEntryFailed = 0;
    TimeUpPanelDeadline = LevelResultsDeadline = MatchResultsDeadline = 0;
    TimeUpResult = LevelResultsResult = MatchResultsResult = DemoBannerResult = 0;
    HighScoreBoardResult = CreditsResult = 0;
    ContinueAfterResults = TimeUpFollowUp = 0;
    HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
    DemoBannerClosedByInput = 0;
    DemoCycleCounter = 0;
    NextDemoLevelRequest = 0;
    LevelStatsHidden = 0;
    CreditsShown = 0;
    NameEntryDialog = DefaultNameEntryDialog();
}
