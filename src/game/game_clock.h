// The 17 ms game clock (a timer slot) and the counters it shares with the main thread.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int kGameClockTimerSlot = 1;
constexpr int kGameClockPeriodMs = 17;

// Timer calls in the current second of play.
extern std::atomic<int32_t> SecondTicks;
// Counted down once per advancing timer call; the recipe timer of STARTTIMER1.
extern std::atomic<int32_t> RecipeTimer1;
// The combo chain, drained by one every ComboDecayTicks timer calls.
extern std::atomic<int32_t> ComboCounter;

// Runs on the timer thread: every change it makes is an atomic read-modify-write, so a
// value the main thread sets at the same moment is never lost.
void OnTimerTick();
// Start-up: the game clock's timer begins.
void StartGameClock();
// Main thread: the game clock's period begins afresh now and its second from 0 (on the script
// clock its calls then fall on the same logic calls from here on, whatever ran before).
void RestartGameClock();
