// For sys/ only: the manual clock behind the null back end, as the timer and net back ends
// reach it.
#pragma once

#include <cstdint>

#include "sys/timer.h"

namespace sys {

uint64_t ManualNowNs();
uint64_t ManualReadTsc(bool nanoseconds);
bool ManualStartPeriodic(int slot, int periodMs, PeriodicFn tick);
bool ManualStartWorker(int slot, WorkerStepFn step);
void ManualStop(int slot);
// The slot whose call runs now, or -1.
int ManualRunningSlot();
void ResetNanosecondCounterChoice();

}  // namespace sys
