// The timer service: six numbered slots of periodic callbacks (multimedia-timer mode or a
// worker thread), the calibrated time-stamp clock, and the single-instance guard.
#pragma once

#include <atomic>
#include <cstdint>

using TimerCallback = void (*)();

constexpr int TimerSlotCount = 6;

extern std::atomic<int> TimersInitialised;

extern int64_t TscTicksPerSecond;
extern int TscTicksPerMicrosecond;

int InitTimers();
int StartTimer(int slot, int periodMs, TimerCallback callback, int mode);
int StopTimer(int slot);
void StopAllTimers();
void PauseTimers(int active);
uint64_t ReadTsc();
// Run before the entry point by a static initialiser of the program (never of a test).
void CreateInstanceMutex();
// Whether the guard was already held by another instance when it was created.
bool InstanceMutexExisted();
void ReleaseInstanceMutex();
