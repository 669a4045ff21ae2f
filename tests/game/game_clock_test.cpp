/*
 * Drives OnTimerTick by hand and checks what a run of calls leaves in the shared counters: the
 * timer, the level clock, the seconds of play, the recipe timer, the hot streak and the combo. The
 * fixture resets the game state, switches off the hot streak decay and stretches the combo period,
 * so a test sees those decays only if it asks for them. The table-driven tests call SetUp again
 * for each row, because the counters would otherwise carry over. The last test runs the tick on a
 * second thread against direct changes from the main one.
 */
#include "game/game_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "common/game_state_reset.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"

namespace {

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        Play.LevelNumber = 5;
        LevelFlow.LevelClockRunning = 1;
        Scoring.HotStreakDecay = 0;
        LevelFlow.ComboDecayTicks = INT32_MAX;
    }
    void TearDown() override { ResetGameState(); }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) OnTimerTick();
    }
};

// Sixty advancing calls make one second. In the first row 150 calls take the clock from 3 to 1 and
// leave 30 in SecondTicks, while RecipeTimer1 drops by one per call. In the second row the clock
// goes 1, 0, -1 and stays there, though five seconds of play are still counted.
TEST_F(GameClockTest, TicksSecondsAndTheLevelClockByModeAndState) {
    struct Case {
        const char* what;
        int mode, level, running, frozen, fade, clock, calls;
        uint64_t timer;
        int clockAfter, classicSeconds, secondTicks, recipeTimer;
    };
    // The running flag at 0 holds the clock only for mode 1 on level 5: level 21 still goes from
    // 10 to 8, and mode 0 still climbs to 2.
    const Case cases[] = {
        {"classic counts down", 1, 5, 1, 0, 0, 3, 150, 150, 1, 2, 30, -150},
        {"classic stops below zero", 1, 5, 1, 0, 0, 1, 60 * 5, 300, -1, 5, 0, -300},
        {"classic clock stopped", 1, 5, 0, 0, 0, 10, 120, 120, 10, 2, 0, -120},
        {"stopped clock still runs on the bonus level", 1, 21, 0, 0, 0, 10, 120, 120, 8, 2, 0,
         -120},
        {"arcade counts up", 0, 5, 0, 0, 0, 0, 179, 179, 2, 0, 59, -179},
        {"frozen holds everything", 1, 5, 1, 1, 0, 10, 500, 0, 10, 0, 0, 0},
        {"level-start fade holds everything", 0, 5, 1, 0, 38, 10, 500, 0, 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Play.GameMode = c.mode;
        Play.LevelNumber = c.level;
        LevelFlow.LevelClockRunning = static_cast<uint8_t>(c.running);
        StepClocks.WorldFrozen = static_cast<uint8_t>(c.frozen);
        SceneEffects.LevelStartFadeTicks = c.fade;
        LevelFlow.LevelClock = c.clock;
        Ticks(c.calls);
        EXPECT_EQ(StepClocks.TimerTicks.load(), c.timer) << c.what;
        EXPECT_EQ(LevelFlow.LevelClock.load(), c.clockAfter) << c.what;
        EXPECT_EQ(LevelStart.ClassicSecondsPlayed.load(), c.classicSeconds) << c.what;
        EXPECT_EQ(GameClock.SecondTicks.load(), c.secondTicks) << c.what;
        EXPECT_EQ(GameClock.RecipeTimer1.load(), c.recipeTimer) << c.what;
    }
}

TEST_F(GameClockTest, HotStreakDecaysOnAdvancingCallsNotBelowZero) {
    struct Case {
        int start, decay, frozen, calls, after;
    };
    // The decay is taken per call, not per second: 10 goes to 7 and 4 in two calls, and after five
    // the step down from 1 stops at 0.
    const Case cases[] = {{10, 3, 0, 2, 4}, {10, 3, 0, 5, 0}, {10, 3, 1, 5, 10}, {7, 0, 0, 9, 7}};
    for (const Case& c : cases) {
        SetUp();
        Scoring.HotStreak = c.start;
        Scoring.HotStreakDecay = c.decay;
        StepClocks.WorldFrozen = static_cast<uint8_t>(c.frozen);
        Ticks(c.calls);
        EXPECT_EQ(Scoring.HotStreak.load(), c.after) << c.start << " " << c.decay << " " << c.calls;
    }
}

TEST_F(GameClockTest, ComboDecaysEveryPeriodWhileTheWorldRuns) {
    struct Case {
        const char* what;
        int period, start, frozen, calls, after;
    };
    // In the first row 25 calls complete two periods of 10, so 3 falls to 1.
    const Case cases[] = {
        {"one step per period", 10, 3, 0, 25, 1},
        {"never below zero", 10, 1, 0, 100, 0},
        {"a zero period counts as one", 0, 5, 0, 3, 2},
        {"a negative period counts as one", -4, 5, 0, 3, 2},
        // Frozen, the timer stands still: the chain must not drain on every call.
        {"a paused world keeps its chain", 1, 5, 1, 100, 5},
    };
    for (const Case& c : cases) {
        SetUp();
        LevelFlow.ComboDecayTicks = c.period;
        GameClock.ComboCounter = c.start;
        StepClocks.WorldFrozen = static_cast<uint8_t>(c.frozen);
        Ticks(c.calls);
        EXPECT_EQ(GameClock.ComboCounter.load(), c.after) << c.what;
    }
}

// The timer thread and the main thread change the same counters at once: no update of
// either side may be lost.
TEST_F(GameClockTest, TimerThreadAndMainThreadNeverLoseAnUpdate) {
    constexpr int TimerCalls = 60000;
    constexpr int MainChanges = 50000;
    Play.GameMode = 0;
    LevelFlow.ComboDecayTicks = 1;
    GameClock.ComboCounter = 100000;  // stays far above zero, so every decay counts
    std::atomic<bool> go{false};
    std::thread timer([&] {
        // Spins until the main thread is ready, so that the time it takes to start a thread does
        // not let the two loops run one after the other.
        while (!go.load()) {
        }
        for (int i = 0; i < TimerCalls; ++i) OnTimerTick();
    });
    go = true;
    for (int i = 0; i < MainChanges; ++i) {
        LevelFlow.LevelClock.fetch_add(1);
        GameClock.RecipeTimer1.fetch_add(1);
        GameClock.ComboCounter.fetch_add(1);
        Scoring.HotStreak.fetch_add(2);
    }
    timer.join();
    EXPECT_EQ(StepClocks.TimerTicks.load(), uint64_t{TimerCalls});
    // Mode 0 counts up, so both sides add to the clock: 50000 + 60000 / 60 = 51000.
    EXPECT_EQ(LevelFlow.LevelClock.load(), MainChanges + TimerCalls / 60);
    EXPECT_EQ(GameClock.RecipeTimer1.load(), MainChanges - TimerCalls);
    EXPECT_EQ(GameClock.ComboCounter.load(), 100000 + MainChanges - TimerCalls);
    EXPECT_EQ(Scoring.HotStreak.load(), 2 * MainChanges);
}

}  // namespace
