// Sample levels played to their end: an arcade level won by shooting its listed hens, after
// which the statistics run and the campaign's next level loads and plays; a classic level
// whose clock, set by the tuning file for the difficulty, runs out into the time-up panel.
#include "common/popup_probe.h"
#include "data/sample_play_fixture.h"
#include "frontend/game_hud.h"
#include "frontend/level_stats_screen.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/play_rules.h"
#include "level/level_loader.h"
#include "net/session.h"
#include "sys/audio_manual.h"

class SampleLevelEndTest : public SamplePlayTest {
protected:
    void SetUp() override {
        SamplePlayTest::SetUp();
        ResetPanels();
    }
    void TearDown() override {
        ResetPanels();
        SamplePlayTest::TearDown();
    }
};

TEST_F(SampleLevelEndTest, AnArcadeLevelEndsOnceItsHensAreShotThenItsStatisticsLeadToTheNextLevel) {
    StartSampleLevel("LEVEL05", 5, 0);
    ASSERT_GT(*LevelObjectTables.CurrentTakeListCount, 0);
    const int listed = LevelObjectTables.CurrentTakeList[0].wanted;
    ASSERT_GT(listed, 0);

    // Hunt hen after hen until the level is over.
    int downs = 0, steps = 0;
    for (int round = 0; round < 400 && !Combos.LevelOver; ++round) {
        const int hen = HenInFlight(round % 8);
        const uint64_t before = StepClocks.GameTick;
        if (hen >= 0 && ShootDown(hen, 240)) downs += 1;
        if (hen < 0) Steps(10, PlayInput{MainWindow.MouseX, MainWindow.MouseY});
        steps += static_cast<int>(StepClocks.GameTick - before);
    }
    ASSERT_EQ(Combos.LevelOver, 1) << "after " << steps << " ticks, " << downs << " hens down";
    EXPECT_GT(downs, 0);
    EXPECT_GT(Weapons.ShotsHit, 0);
    // The list used up or the count shown at 0.
    int wanted = 0;
    for (int i = 0; i < *LevelObjectTables.CurrentTakeListCount; ++i)
        wanted += LevelObjectTables.CurrentTakeList[i].wanted;
    EXPECT_TRUE(wanted == 0 || PlayRules.TargetsLeftShown == 0)
        << wanted << " " << PlayRules.TargetsLeftShown;
    EXPECT_LT(wanted, listed);

    // Ten steps of the level-end HUD: the HUD hidden, input locked; then the statistics.
    for (int i = 0; i < 20 && !Panels.LevelStatsActive; ++i) Step(PlayInput{320, 240, true});
    EXPECT_EQ(HudData.LevelEndHudActive, 1);
    EXPECT_EQ(Panels.LevelEndLock, 1);
    EXPECT_EQ(PlayRules.ArcadeEndSteps, 10);
    EXPECT_EQ(popups::Count(), 0);  // the end HUD takes the popups of the last hits away
    ASSERT_EQ(Panels.LevelStatsActive, 1);
    EXPECT_EQ(Panels.LevelStatsHidden, 0);
    EXPECT_EQ(App.AppState, kStateLevelPanels);
    EXPECT_EQ(Panels.ActivePanel, 3);
    EXPECT_EQ(HudData.mode, 2);
    EXPECT_EQ(PlayRules.StatsPending, 0);
    // The held button fires nothing once the level is over.
    const int fired = Weapons.ShotsFired;
    Steps(5, PlayInput{320, 240, true});
    EXPECT_EQ(Weapons.ShotsFired, fired);

    // A click once the statistics have stood for a while ends them; the campaign goes on
    // with level 7 through the fade, and play begins there afresh.
    Steps(150, Idle());
    Step(PlayInput{320, 240, true});
    for (int i = 0; i < 400 && !(App.AppState == kStatePlaying && Play.LevelNumber == 7 &&
                                 !LevelFlow.LevelLoadPending);
         ++i)
        Step(Idle());
    ASSERT_EQ(App.AppState, kStatePlaying);
    EXPECT_EQ(Play.LevelNumber, 7);
    EXPECT_STREQ(LevelFlow.LevelNameBuffer, "level07");
    EXPECT_EQ(LevelLoader.LevelLoaded, 1);
    EXPECT_EQ(Play.GameMode, 0);
    EXPECT_EQ(Panels.LevelStatsActive, 0);
    EXPECT_EQ(Combos.LevelOver, 0);
    EXPECT_EQ(Panels.LevelEndLock, 0);
    EXPECT_EQ(HudData.mode, 1);
    EXPECT_EQ(LevelStats.state, 0);  // flown out and not opened again
    Steps(120, Idle());
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_GT(StepClocks.GameTick, 60u);
    EXPECT_FALSE(Hens().empty());
    EXPECT_EQ(sys::MessageBoxCount(), 0) << sys::LastMessageBox().text;
    EXPECT_TRUE(IoRecorder::reports.empty());
}

TEST_F(SampleLevelEndTest, TheFirstClassicLevelTakesItsClockFromTheTuningFileByDifficulty) {
    const struct {
        int difficulty, seconds;
        const char* shown;
    } cases[] = {{0, 75, "1:15"}, {1, 60, "1:00"}, {2, 50, "0:50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        Profile.SettingsBlock.difficulty = c.difficulty;
        StartSampleLevel("LEVEL05", 5, 1);
        EXPECT_EQ(LevelFlow.LevelClock.load(), c.seconds);
        Step(Idle());
        EXPECT_STREQ(HudData.timerText, c.shown);
    }
}

TEST_F(SampleLevelEndTest, AClassicClockCountsDownSoundsTheAlarmAndRunsOutIntoTheTimeUpPanel) {
    Profile.SettingsBlock.difficulty = 2;
    StartSampleLevel("LEVEL05", 5, 1);
    ASSERT_EQ(LevelFlow.LevelClock.load(), 50);
    ASSERT_GT(GameplayAssets.AlarmClockSound, 0);
    sys::AudioNullClearCalls();

    // Every second of the clock is shown in turn, the last ten in the warning style; the
    // alarm starts with ten seconds left.
    std::vector<std::string> shown;
    int alarmAt = -100, warningFrom = -100;
    for (int i = 0; i < 4000 && LevelFlow.LevelClock.load() >= 0; ++i) {
        Step(Idle());
        if (shown.empty() || shown.back() != HudData.timerText) shown.push_back(HudData.timerText);
        if (Combos.AlarmPlaying && alarmAt == -100) alarmAt = LevelFlow.LevelClock.load();
        if (HudData.clockStyle == 12 && warningFrom == -100)
            warningFrom = LevelFlow.LevelClock.load();
    }
    ASSERT_EQ(LevelFlow.LevelClock.load(), -1);
    ASSERT_EQ(shown.size(), 51u);
    for (int s = 50; s >= 0; --s) {
        char text[16];
        std::snprintf(text, sizeof text, "0:%02d", s);
        EXPECT_EQ(shown[50 - s], text);
    }
    EXPECT_EQ(alarmAt, 10);
    EXPECT_EQ(warningFrom, 10);
    EXPECT_EQ(PlaysOfSlot(GameplayAssets.AlarmClockSound, sys::AudioNullCalls()), 1);
    // 50 whole seconds of 60 timer calls each and the rest of the second the clock was in
    // when the level began: the logic steps keep to the timer.
    EXPECT_GE(StepClocks.GameTick, 50u * 60);
    EXPECT_LE(StepClocks.GameTick, 51u * 60 + 15);
    EXPECT_EQ(App.AppState, kStatePlaying);
    EXPECT_EQ(Scoring.Score, 0);

    // The frame that sees the clock run out shows the level-end HUD with the scores; the
    // next one the time-up panel, and the alarm stops.
    ASSERT_EQ(HudData.LevelEndHudActive, 1);
    EXPECT_EQ(HudData.mode, 3);
    EXPECT_EQ(Panels.LevelEndLock, 1);
    EXPECT_EQ(Combos.LevelOver, 1);
    EXPECT_EQ(Panels.TimeUpPanelShown, 0);
    Step(Idle());
    EXPECT_EQ(PlayRules.LevelTimeUp, 1);
    EXPECT_EQ(Panels.TimeUpPanelShown, 1);
    EXPECT_EQ(App.AppState, kStateLevelPanels);
    EXPECT_EQ(Panels.ActivePanel, 5);
    EXPECT_EQ(Panels.TimeUpFollowUp, 0);
    EXPECT_EQ(Combos.AlarmPlaying, 0);
    const int alarm = SampleSlotTable[GameplayAssets.AlarmClockSound].deviceBuffer;
    int stops = 0;
    for (const sys::AudioCall& call : sys::AudioNullCalls())
        stops += call.kind == sys::AudioCallKind::Stop && call.handle == alarm;
    EXPECT_GE(stops, 1);

    // A time-up is no won level: no statistics, the level stays, the panel stays up.
    Steps(60, Idle());
    EXPECT_EQ(App.AppState, kStateLevelPanels);
    EXPECT_EQ(Panels.LevelStatsActive, 0);
    EXPECT_EQ(Panels.ActivePanel, 5);
    EXPECT_EQ(Play.LevelNumber, 5);
    EXPECT_EQ(sys::MessageBoxCount(), 0);
    EXPECT_TRUE(IoRecorder::reports.empty());
}
