// Whole campaign loops played headless: the real logic step and render callback run frame by
// frame, each level ends by its mode's level-end rule, the statistics are clicked through and
// the fade loads the next level through the flow's load seam, which starts the level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/loading_screen.h"
#include "frontend/panels.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/game_level_fixture.h"
#include "game/hidden_targets.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/play_rules.h"
#include "game/render_frame.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "level/level_loader.h"
#include "net/session.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sys/profile.h"
#include "sys/profile_manual.h"

namespace {

std::vector<std::string> g_loaded;
int g_statsShown = 0;  // statistics screens opened

RenderFrameCalls WithoutDrawing() {
    RenderFrameCalls c = DefaultRenderFrameCalls();
    c.keyPressed = [](int) -> uint8_t { return 0; };
    for (void (**draw)() :
         {&c.serveLevelLoadRequests, &c.drawLoadingScreen, &c.drawMenuSceneView,
          &c.updateLevelStartFade, &c.drawPlayScene, &c.updatePanelParallax, &c.drawStarFields,
          &c.drawStageOverlay, &c.drawCrosshair, &c.drawCrosshairSprite, &c.drawGunSprite,
          &c.drawPanelView, &c.drawBossKeyScreen, &c.bossKeyEventPump})
        *draw = [] {};
    return c;
}

// The parameter is the game mode: 1 classic, 0 arcade.
class CampaignLoopTest : public GameLevelFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        ResetLevelFlowState();
        ResetLogicStepState();
        ResetWindowProcState();
        RenderCalls = WithoutDrawing();
        LoadLevelCall = [](const char* base) {
            g_loaded.push_back(base);
            StartLevel();
        };
        // No frame pacing here: the level start's wait steps the loading screen itself.
        LevelStartPumpHook = [] { LoadingScreen::Animate(); };
        LoadGameplayAssetsCall = [] {};
        g_loaded.clear();
        Profile.SettingsBlock = SettingsRecord{};
        Profile.SettingsBlock.musicMode = 2;
        Profile.SettingsBlock.difficulty = 0;
        ResetHiddenTargetState();
        g_statsShown = 0;
        ResetPanelsState();
        ResetScoringState();
        sys::NullProfileReset();
        ASSERT_TRUE(sys::ProfileWrite({}));  // the key exists, as after a first start
        ResetProfileStore();
        WriteTuning("LEVELPOINTS p 1000 2000 3000\nSTARTTIME t 70 60 50\n");
    }
    void TearDown() override {
        if (Startup.GlobalPak >= 0) ClosePak(Startup.GlobalPak);
        RenderCalls = DefaultRenderFrameCalls();
        LevelStartPumpHook = DefaultLevelStartPump;
        ResetLevelFlowState();
        ResetLogicStepState();
        ResetWindowProcState();
        Profile.SettingsBlock = SettingsRecord{};
        ResetPanelsState();
        ResetPlayRulesState();
        ResetCombosLevelState();
        ResetHiddenTargetState();
        sys::NullProfileReset();
        ResetProfileStore();
        GameLevelFixture::TearDown();
    }

    static SettingsRecord StoredSettings() {
        uint8_t record[kSettingsRecordBytes] = {};
        EXPECT_TRUE(sys::ProfileQuery(sys::NullProfileValues(), "Config2", record, sizeof record));
        return DecodeSettingsRecord(record);
    }

    // GAME.CFG in the global archive, as a content author changes it between runs.
    void WriteTuning(const std::string& text) {
        if (Startup.GlobalPak >= 0) ClosePak(Startup.GlobalPak);
        OpenGlobal({TextEntry("GAME.CFG", text)});
    }

    // One frame as frame pacing runs it, with the 17 ms timer keeping pace with the logic.
    static void Frame() {
        MainWindow.LeftButtonHeld =
            App.AppState == kStateLevelPanels ? 1 : 0;  // clicks the statistics away
        RenderFrame();
        StepClocks.TimerTicks = StepClocks.GameTick;
        GameLogicFrame();
    }

    // Plays the level that has just begun until the next one has begun; answers false when
    // that takes too long.
    static bool PlayLevel(int mode) {
        const size_t loads = g_loaded.size();
        bool bossSeen = false;
        for (int frame = 0; frame < 5000; ++frame) {
            if (g_loaded.size() > loads && App.AppState == kStatePlaying) return true;
            if (App.AppState == kStatePlaying && PlayRules.StatsPending) {
                if (Play.LevelNumber == kBonusLevel) {
                    PlayRules.BonusLevelOver = 1;  // its BONUS_OVER command
                } else if (mode == 1) {
                    // Classic level 10 ends through its boss stage, which is not built: its
                    // defeat opens the statistics here once the score rule has started it.
                    if (BossPhase.BossPhase10 != 0 && !bossSeen) {
                        bossSeen = true;
                        EXPECT_EQ(StepClocks.WorldFrozen.load(), 1);
                        OpenStatistics();
                        g_statsShown += 1;
                        PlayRules.StatsPending = 0;
                    } else {
                        AddScore(250, 320, 240);  // the player's hits
                    }
                } else {
                    Combos.LevelOver = 1;                                        // no targets left
                    if (BossPhase.BossPhase10 != 0) PlayRules.BossDefeated = 1;  // ARCADE_OVER
                }
            }
            const bool before = Panels.LevelStatsActive != 0;
            Frame();
            if (Panels.LevelStatsActive && !before) g_statsShown += 1;
        }
        return false;
    }
};

TEST_P(CampaignLoopTest, LoopsBackToLevelFiveHarderAndReadsTheTuningAgain) {
    const int mode = GetParam();
    {
        Play.GameMode = mode;
        App.AppState = kStateMainMenu;
        NewCampaignGame();
        EXPECT_EQ(PlayRules.LevelPoints, 1000) << mode;
        for (int frame = 0; frame < 100 && g_loaded.empty(); ++frame) Frame();
        ASSERT_EQ(g_loaded.size(), 1u) << mode;
        ASSERT_EQ(App.AppState, kStatePlaying) << mode;
        // Changed while the first round runs: taken only when the difficulty rises.
        WriteTuning("LEVELPOINTS p 1000 2500 3000\nSTARTTIME t 70 45 50\n");
        for (int level = 0; level < 6; ++level)
            ASSERT_TRUE(PlayLevel(mode)) << mode << " " << level;
        EXPECT_EQ(g_loaded, (std::vector<std::string>{"LEVEL05", "level07", "level06", "level08",
                                                      "level09", "level10", "level05"}))
            << mode;
        EXPECT_EQ(g_statsShown, 6) << mode;
        EXPECT_EQ(LevelStart.CampaignRound, 1) << mode;
        EXPECT_EQ(Profile.SettingsBlock.difficulty, 1) << mode;
        EXPECT_EQ(StoredSettings().difficulty, 1) << mode;
        EXPECT_EQ(StoredSettings().highestLevel, 6) << mode;
        EXPECT_EQ(PlayRules.LevelPoints, 2500) << mode;
        EXPECT_EQ(LevelFlow.LevelTimeTable[5], 45) << mode;
        EXPECT_EQ(Play.GameMode.load(), mode);

        for (int level = 0; level < 6; ++level)
            ASSERT_TRUE(PlayLevel(mode)) << mode << " " << level;
        EXPECT_EQ(LevelStart.CampaignRound, 2) << mode;
        EXPECT_EQ(Profile.SettingsBlock.difficulty, 2) << mode;
        EXPECT_EQ(StoredSettings().difficulty, 2) << mode;
        EXPECT_EQ(PlayRules.LevelPoints, 3000) << mode;
        // At the top difficulty the tuning file is not read again.
        WriteTuning("LEVELPOINTS p 1 2 7000\nSTARTTIME t 70 45 11\n");
        for (int level = 0; level < 6; ++level)
            ASSERT_TRUE(PlayLevel(mode)) << mode << " " << level;
        EXPECT_EQ(LevelStart.CampaignRound, 3) << mode;
        EXPECT_EQ(Profile.SettingsBlock.difficulty, 2) << mode;
        EXPECT_EQ(PlayRules.LevelPoints, 3000) << mode;
        EXPECT_EQ(Play.LevelNumber.load(), kFirstCampaignLevel) << mode;
        EXPECT_EQ(g_loaded.size(), 19u) << mode;
    }
}

TEST_P(CampaignLoopTest, TheBonusLevelRunsInClassicModeAndTheGameGoesOnWithLevelEight) {
    const int mode = GetParam();
    {
        Play.GameMode = mode;
        App.AppState = kStateMainMenu;
        NewCampaignGame();
        for (int frame = 0; frame < 100 && g_loaded.empty(); ++frame) Frame();
        ASSERT_TRUE(PlayLevel(mode)) << mode;  // 5
        ASSERT_TRUE(PlayLevel(mode)) << mode;  // 7
        ASSERT_EQ(Play.LevelNumber.load(), 6) << mode;
        HiddenTargets.BonusFlagL5 = HiddenTargets.BonusFlagL6 = HiddenTargets.BonusFlagL7 =
            HiddenTargets.BonusFlagExtra = 1;  // every hidden target of levels 5 to 7 was hit
        const int scoreAtSix = Scoring.Score;
        ASSERT_TRUE(PlayLevel(mode)) << mode;
        ASSERT_EQ(g_loaded.back(), "level21") << mode;
        EXPECT_EQ(Play.GameMode.load(), 1) << mode;
        EXPECT_EQ(Play.BonusFromArcade, mode == 0 ? 1 : 0) << mode;
        EXPECT_GE(LevelFlow.LevelStartScore, scoreAtSix) << mode;
        EXPECT_EQ(LevelFlow.LevelClock.load(), 120) << mode;  // the bonus level's own clock
        ASSERT_TRUE(PlayLevel(1)) << mode;
        EXPECT_EQ(g_loaded.back(), "level08") << mode;
        EXPECT_EQ(Play.GameMode.load(), mode) << mode;
        EXPECT_EQ(Play.BonusFromArcade, 0) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, CampaignLoopTest, ::testing::Values(1, 0));

}  // namespace
