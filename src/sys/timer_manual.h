// Controls of the manual clock behind sys/timer's null back end, shared by the tests and
// `qftool film`. Not for the game.
#pragma once

#include <cstdint>

#include "sys/timer.h"

namespace sys {

constexpr uint64_t kManualClockStartNs = 100 * kNanosecondsPerSecond;
constexpr uint64_t kManualPollStepNs = 1000;
// Back to kManualClockStartNs, no threads, counter rate 1 GHz, the real counter source again.
void ResetManualClock();
// Moves the clock on, running every periodic tick and worker step that falls due, in order.
// From inside such a call it only moves the clock (the call's own running time).
void AdvanceManualClock(uint64_t ns);
void AdvanceManualClockMs(int ms);
// Counter ticks per second of the manual clock's time-stamp counter (0: a counter that stands).
void SetManualTscRate(uint64_t ticksPerSecond);
// The script clock off again (its slots' threads ended): a test's own end.
void EndScriptClock();
// The slot's next due call starts late by ns (its thread was not scheduled in time).
void StallNextTimerCall(int slot, uint64_t ns);

}  // namespace sys
