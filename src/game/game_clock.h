// The 17 ms game clock (a timer slot) and the counters it shares with the main thread.
#pragma once

#include <cstdint>

#include "platform/module_state.h"

constexpr int kGameClockTimerSlot = 1;
constexpr int kGameClockPeriodMs = 17;

struct GameClockState {
    // Timer calls in the current second of play.
    SharedValue<int32_t> SecondTicks{0};
    // Counted down once per advancing timer call; the recipe timer of STARTTIMER1.
    SharedValue<int32_t> RecipeTimer1{0};
    // The combo chain, drained by one every ComboDecayTicks timer calls.
    SharedValue<int32_t> ComboCounter{0};
};
extern GameClockState GameClock;
// Back to the start-up state (tests).
void ResetGameClockState();

// Runs on the timer thread: every change it makes is an atomic read-modify-write, so a
// value the main thread sets at the same moment is never lost.
void OnTimerTick();
// Start-up: the game clock's timer begins.
void StartGameClock();
// Main thread: the game clock's period begins afresh now and its second from 0 (on the script
// clock its calls then fall on the same logic calls from here on, whatever ran before).
void RestartGameClock();
