// The 17 ms game clock (timer slot 1) and the counters it shares with the main thread.
#pragma once

#include <atomic>
#include <cstdint>

// Timer calls in the current second of play.
extern std::atomic<int32_t> SecondTicks;
// Counted down once per advancing timer call; the recipe timer of STARTTIMER1.
extern std::atomic<int32_t> RecipeTimer1;
// The combo chain, drained by one every ComboDecayTicks timer calls.
extern std::atomic<int32_t> ComboCounter;

// Runs on the timer thread: every change it makes is an atomic read-modify-write, so a
// value the main thread sets at the same moment is never lost.
void OnTimerTick();
