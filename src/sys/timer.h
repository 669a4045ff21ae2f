// Clocks and timer threads: the time-stamp counter, the monotonic reference clock, sleeps,
// periodic threads that keep to absolute deadlines, and worker threads that sleep between steps.
// On the null back end everything runs on a manual clock in the caller's thread, which tests
// and `qftool film` drive through sys/timer_manual.h.
#pragma once

#include <cstdint>

namespace sys {

// Thread slots of the timer service, addressed like its own slots.
constexpr int kTimerThreadSlots = 6;
constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// The processor's time-stamp counter where it runs at a constant rate (invariant TSC), else
// steady-clock nanoseconds. Null: the manual clock scaled by SetManualTscRate.
uint64_t ReadTimeStampCounter();
// Whether ReadTimeStampCounter reads nanoseconds (no invariant counter, or forced).
bool TimeStampCounterIsNanoseconds();
// From now on ReadTimeStampCounter reads nanoseconds (a counter that could not be calibrated).
void UseNanosecondCounter();

// The reference clock: monotonic nanoseconds.
uint64_t MonotonicNs();
// Monotonic nanoseconds of the wall clock whatever the script clock does: the bound of a wait
// that the script clock does not count. Null back end: the manual clock.
uint64_t WallClockNs();
// Monotonic milliseconds, wrapping at 32 bits.
uint32_t MillisecondTime();
// Returns once MonotonicNs() has reached the deadline (sleeps, then polls the last stretch).
void WaitUntilNs(uint64_t deadlineNs);
void SleepMs(int ms);
// One pause inside a busy-wait loop: lets the manual clock move forward in tests.
void PollPause();
// One pause inside a wait that may sleep: ns on the real clock; on the null back end the same
// step as PollPause, so waits polled in tests move exactly as they did.
void PollSleep(uint64_t ns);

using PeriodicFn = void (*)(int slot);
// Answers the milliseconds to sleep before the next step, or a negative value to end.
using WorkerStepFn = int (*)(int slot);

// A thread calling tick(slot) at start + k x period; deadlines passed while a call ran late
// are dropped, so calls never pile up. False when the thread cannot be created.
bool StartPeriodicThread(int slot, int periodMs, PeriodicFn tick);
// A thread running step(slot) and sleeping what it answers, until it answers a negative value.
bool StartWorkerThread(int slot, WorkerStepFn step);
// Ends the slot's thread and waits for it, so no call runs after this returns; from the slot's
// own thread it only asks the thread to end.
void StopTimerThread(int slot);
// Every slot, as at process exit.
void StopAllTimerThreads();
// Whether the caller runs on the slot's thread.
bool OnTimerThread(int slot);

// The script clock, for a run fed by an input script: from UseScriptClock on, the counter, the
// reference clock, sleeps and the slots' deadlines follow the manual clock on the real back end
// too, and it moves only when the thread that turned it on sleeps or calls StepScriptClock. The
// slots keep their own threads: each due call is handed to its thread, and the clock waits for
// it, so every run of the same script meets the same counts. Sleeps of other threads stay real.
// Paced, the clock never runs ahead of the wall clock (a sleep still waits, and peers and the
// audio device keep real time); unpaced it runs as fast as the machine.
void UseScriptClock(bool pacedToWallClock);
bool ScriptClockInUse();
// The period of one scripted logic call: 1/60 s, exact over any number of calls.
constexpr uint64_t kScriptCallsPerSecond = 60;
// Moves the script clock to the end of the next call's period, running the slot calls due.
void StepScriptClock();
// Moves the script clock on by ns, as work of that length (a loading step) would.
void AdvanceScriptClockNs(uint64_t ns);
// The logic calls StepScriptClock has ended.
uint64_t ScriptClockCalls();
// Called on the clock's owner after each StepScriptClock and AdvanceScriptClockNs, with the
// clock's time (MonotonicNs), once the slot calls due have run; nullptr for none. What follows
// the script clock without a thread of its own (the audio capture) hangs here.
using ScriptClockListener = void (*)(uint64_t nowNs);
void SetScriptClockListener(ScriptClockListener listener);

}  // namespace sys
