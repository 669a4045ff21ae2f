#include "game/game_clock.h"

#include <algorithm>

#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/step_clocks.h"
#include "platform/timers.h"

GameClockState GameClock;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int32_t kTicksPerSecond = 60;

// One more timer call in the second; true when the second is complete.
bool CountSecondTick() {
    int32_t current = GameClock.SecondTicks.load();
    for (;;) {
        const bool full = current + 1 >= kTicksPerSecond;
        if (GameClock.SecondTicks.compare_exchange_weak(current, full ? 0 : current + 1))
            return full;
    }
}

// Lowers the counter by one unless it is already below the floor.
void DecrementWhileAtLeast(std::atomic<int32_t>& counter, int32_t floor) {
    int32_t current = counter.load();
    while (current >= floor && !counter.compare_exchange_weak(current, current - 1)) {
    }
}

void OneSecondPassed() {
    if (Play.GameMode.load(kRelaxed) == 1) {
        LevelStart.ClassicSecondsPlayed.fetch_add(1);
        if (LevelFlow.LevelClockRunning.load(kRelaxed) != 0 ||
            Play.LevelNumber.load(kRelaxed) == 21)
            DecrementWhileAtLeast(LevelFlow.LevelClock, 0);
    } else {
        LevelFlow.LevelClock.fetch_add(1);
    }
}

}  // namespace

void OnTimerTick() {
    if (StepClocks.WorldFrozen.load(kRelaxed) != 0 ||
        SceneEffects.LevelStartFadeTicks.load(kRelaxed) > 0)
        return;
    GameClock.RecipeTimer1.fetch_sub(1);
    const uint64_t ticks = StepClocks.TimerTicks.fetch_add(1) + 1;
    if (CountSecondTick()) OneSecondPassed();
    DecayHotStreak();
    // Only calls that advanced the clock drain the combo: a paused world keeps its chain.
    const int32_t period = std::max<int32_t>(1, LevelFlow.ComboDecayTicks.load(kRelaxed));
    if (ticks % static_cast<uint64_t>(period) == 0)
        DecrementWhileAtLeast(GameClock.ComboCounter, 1);
}

void StartGameClock() {
    StartTimer(kGameClockTimerSlot, kGameClockPeriodMs, OnTimerTick, kTimerModeMultimedia);
}

void RestartGameClock() {
    StopTimer(kGameClockTimerSlot);
    GameClock.SecondTicks = 0;
    StartGameClock();
}

void ResetGameClockState() {
    GameClock = GameClockState{};
}
