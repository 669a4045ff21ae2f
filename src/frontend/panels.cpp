#include "frontend/panels.h"

#include <algorithm>
#include <cstdio>

#include "frontend/game_hud.h"
#include "frontend/high_score_board.h"
#include "frontend/language_strings.h"
#include "frontend/level_stats_screen.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/screen_banner.h"
#include "game/background.h"
#include "game/camera.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/level_start.h"
#include "game/play_rules.h"
#include "game/scoring.h"
#include "game/weapons.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/startup.h"
#include "platform/window_proc.h"
#include "sound/music_manager.h"

// minimal until its module lands: no panel is ever open.
uint8_t HighScoreBoardShown = 0;
uint8_t LevelStatsActive = 0;
uint8_t WeaponChooserOpen = 0;
uint8_t LevelEndLock = 0;

BoardFollowUp HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
int HighScoreBoardResult = 0;
uint8_t NextDemoLevelRequest = 0;
uint8_t LevelStatsHidden = 0;

namespace {

constexpr int kBoardTitleLocal = 83, kBoardTitleServer = 84;
constexpr int kStatsTitle = 90, kStatsFirstLabel = 91, kStatsTimeLabel = 95,
              kStatsPenaltyLabel = 96;
constexpr uint64_t kStatsTicks = 1000;
constexpr int kMusicModePieces = 0;

const char* LanguageString(int n) {
    return LanguageStringTable[static_cast<size_t>(n)].data();
}

bool SkipPressed() {
    return LogicInput.keyPressed(SkipKey()) != 0;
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

}  // namespace

int SkipKey() {
    return SettingsBlock.keyCodes[EscapeKeySlot];
}

void SetActivePanel(int panel) {
    if (panel != ActivePanel) Trace("panel %d", panel);
    ActivePanel = panel;
}

void PollHighScoreBoard() {
    if (!HighScoreBoardShown) return;
    // 1.
    const int r = HighScoreBoard::Run(0);
    if (r != 0) HighScoreBoardResult = r;
    if (r == PanelShown) HighScoreBoard::Run(PanelStepInput);
    // 2.
    if (HighScoreBoardResult == PanelGone) {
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
            AppState = StateFading;
            FadeTarget = 1;
            FadeStep = 0;
            HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
            break;
        case BoardFollowUp::MenuFliesIn:
            MenuInput = 8;
            MenuScreen::Run(8);
            break;
        }
        return;
    }
    // 3.
    const bool skip = SkipPressed();
    if ((MouseButtonPressed(1) || skip || DemoEnded) &&
        (HighScoreBoardResult == PanelShown || HighScoreBoardResult == PanelStepped)) {
        DemoEnded = 0;
        CameraScrollRequest = 0;
        HideHighScoreBoard();
        if (DemoActive) {
            HighScoreBoardFollowUp = BoardFollowUp::FadeToMenu;
        } else {
            HighScoreBoardFollowUp = BoardFollowUp::MenuFliesIn;
            PlaySelectedMusic();
        }
    }
}
// minimal until its module lands: the play state's HUD and banner steps; the demo shows no
// banner or boards yet, and a click on it goes back to the main menu, as it will from the demo
// banner.
void PollScreenPanels() {
    if (AppState == StatePlaying) {
        GameHud::Update();
        ScreenBanner::Run(0);
    }
    if ((AppState == StatePlaying || AppState == StateLevelPanels) && LevelStatsActive)
        PollLevelStats();
    if (DemoActive && LeftButtonHeld && AppState != StateFading) {
        AppState = StateFading;
        FadeTarget = 1;
        FadeStep = 0;
    }
}
void PollLevelStats() {
    if (LevelStatsScreen::Run(0) == PanelGone) {
        LevelStatsResult = PanelGone;
        LoadBackgroundPicture();
    }
}
// minimal until its module lands: the game-over screen is the state alone.
void OpenGameOver() { AppState = StateGameOver; }
void CloseWeaponChooser() {}
// minimal until its module lands
void CycleDemoPanels() {}
void DrawActivePanel() {
    switch (ActivePanel) {
    case 3:
        LevelStatsScreen::Draw();
        break;
    default:
        break;
    }
}
// minimal until its module lands
int IntermissionResultsOpened = 0;
void OpenIntermissionResults() { IntermissionResultsOpened += 1; }
uint8_t LevelResultsShown = 0;
int ActivePanel = 0;

void SwitchHudToEndMode(int keepScores) {
    GameHud::SetMode(keepScores ? 3 : 2);
    ScreenBanner::InitScorePopups(ScreenWidth, ScreenHeight);
}

void EnterLevelEndHud(int keepScores) {
    SwitchHudToEndMode(keepScores);
    LevelEndHudActive = 1;
    LevelEndLock = 1;
    if (GameMode == 1) LevelOver = 1;
}

uint8_t TimeUpPanelShown = 0;
uint64_t TimeUpPanelDeadline = 0;

// Shown over a capture of the last frame with the HUD on it. A session lost from here on no
// longer turns into the game-over screen.
void OpenTimeUpPanel() {
    StopAllSounds();
    IgnoreSessionLoss = 1;
    GameHud::Draw();
    CaptureBackBuffer();
    ScreenBanner::Run(8 + (1 << 9));
    TimeUpPanelShown = 1;
    AppState = StateLevelPanels;
    SetActivePanel(5);
    TimeUpPanelDeadline = UiTick + 480;
}
// The statistics run for 1000 ticks unless clicked away.
void OpenStatistics() {
    // 1.
    StopAllSounds();
    if (!std::all_of(HiddenTargetFlags.begin(), HiddenTargetFlags.end(),
                     [](uint8_t f) { return f != 0; }))
        EvalHitBonusesLevels5To7();
    CaptureBackBuffer();
    AppState = StateLevelPanels;
    if (SettingsBlock.musicMode == kMusicModePieces) PlayMusic("STATS.PCM");
    // 2.
    const bool bonus = LevelNumber == BonusLevel;
    const bool byTime = bonus && BonusFromArcade;
    int seconds = LevelClock.load();
    if (bonus) {
        seconds = byTime ? ClassicSecondsPlayed.load() : CarriedClock;
        LevelScoreBase = Score - FloorToPeriod(LevelStartScore);
    }
    char time[LevelStatsTimeBytes];
    FormatClock(seconds, time, sizeof time);
    // 3.
    const bool classic = GameMode == 1;
    LevelStatsScreen::Open(ScreenWidth, ScreenHeight, &FontsA, LanguageString(kStatsTitle),
                           LanguageString(kStatsFirstLabel), LanguageString(kStatsFirstLabel + 1),
                           LanguageString(kStatsFirstLabel + 2),
                           LanguageString(kStatsFirstLabel + 3),
                           LanguageString(classic && !byTime ? kStatsTimeLabel
                                                             : kStatsPenaltyLabel),
                           ShotsFired, ShotsHit, Score, classic ? 0 : PenaltyTotal, time);
    // 4.
    LevelStatsActive = 1;
    LevelStatsHidden = 0;
    LevelStatsResult = 0;
    SetActivePanel(3);
    StatsEndTick = GameTick + kStatsTicks;
}
uint8_t TimeUpFollowUp = 0;
int DemoBannerOpened = 0;

void OpenHighScoreTable(int table) {
    const bool local = table == 0 || table == 2;
    HighScoreBoard::Open(ScreenWidth, ScreenHeight, &FontsA,
                         LanguageString(local ? kBoardTitleLocal : kBoardTitleServer));
    HighScoreBoardShown = 1;
    HighScoreBoardResult = 0;
    HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
    SetActivePanel(2);
}

void HideHighScoreBoard() {
    HighScoreBoard::Run(GameRand() % 2 != 0 ? BoardHideInput(0) : BoardHideInput(1));
}

// minimal until its module lands
void OpenDemoBanner() { DemoBannerOpened += 1; }

void HideLevelStatsOnce() {
    if (LevelStatsHidden) return;
    LevelStatsHidden = 1;
    LevelStatsScreen::Run(PanelHideInput);
}

void ResetPanelsState() {
    HighScoreBoardShown = 0;
    LevelStatsActive = 0;
    WeaponChooserOpen = 0;
    LevelEndLock = 0;
    LevelResultsShown = 0;
    ActivePanel = 0;
    TimeUpPanelShown = 0;
    TimeUpPanelDeadline = 0;
    TimeUpFollowUp = 0;
    IntermissionResultsOpened = 0;
    DemoBannerOpened = 0;
    HighScoreBoardFollowUp = BoardFollowUp::DemoBanner;
    HighScoreBoardResult = 0;
    NextDemoLevelRequest = 0;
    LevelStatsHidden = 0;
}
