// The timer service: six numbered slots of periodic callbacks (multimedia-timer mode or a
// worker thread), the calibrated time-stamp clock, and the single-instance guard.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/module_state.h"

using TimerCallback = void (*)();

constexpr int kTimerSlotCount = 6;
constexpr uint32_t kTimerFreeMark = 0x12345678;
constexpr uint32_t kTimerStartingMark = 0x87654321;
// Slot modes.
constexpr int kTimerModeWorker = 0;
constexpr int kTimerModeMultimedia = 1;

struct TimerSlot {
    std::atomic<uint64_t> startStamp{0};
    std::atomic_flag busy;
    TimerCallback callback = nullptr;
    std::atomic<uint32_t> id{kTimerFreeMark};
    uint8_t mode = 0;
    int period = 0;
};

// Its own global: the running workers share the slots, whose flags cannot be copied.
extern std::array<TimerSlot, kTimerSlotCount> TimerSlots;

struct TimersState {
    SharedValue<int> TimersInitialised{0};
    SharedValue<int> TimersPaused{0};
    // Ticks per second of the reference clock; all bits set until measured.
    int64_t ReferenceClockFrequency = -1;
    bool ReferenceIsPerformanceCounter = false;
    int64_t TscTicksPerSecond = 0;
    int TscTicksPerMicrosecond = 0;
};
extern TimersState Timers;
// The instance lock's handle, or -1. Its own global: no reset may let go of the lock.
extern int InstanceMutex;

int InitTimers();
int StartTimer(int slot, int periodMs, TimerCallback callback, int mode);
int StopTimer(int slot);
void StopAllTimers();
void PauseTimers(int active);
uint64_t ReadTsc();
// Only marks every slot free and the service uninitialised, joining nothing: for a handler
// that may run on a timer thread or inside a signal.
void MarkAllTimersStopped();
// Run before the entry point by a static initialiser of the program (never of a test). With
// QF_INSTANCE=<name> the lock is the game's name and "-<name>", so copies with different names
// run side by side.
void CreateInstanceMutex();
// The instance names QF_INSTANCE accepts: 1..32 letters, digits, '-' and '_' (part of a path).
constexpr size_t kInstanceNameMax = 32;
bool InstanceNameValid(const char* name);
// Whether QF_INSTANCE held a name that is not valid (no lock was then taken).
bool InstanceNameRefused();
// Whether the guard was already held by another instance when it was created.
bool InstanceMutexExisted();
void ReleaseInstanceMutex();
