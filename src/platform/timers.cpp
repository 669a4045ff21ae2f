#include "platform/timers.h"

// minimal until its module lands.
int64_t TscTicksPerSecond = 1000000000;
int TscTicksPerMicrosecond = 1000;

std::atomic<int> TimersInitialised{0};

namespace {
// Slots are only recorded: no thread runs them.
TimerCallback g_slots[TimerSlotCount] = {};
}  // namespace

int InitTimers() {
    TimersInitialised = 1;
    return 0;
}
int StartTimer(int slot, int, TimerCallback callback, int) {
    if (!TimersInitialised || slot < 0 || slot >= TimerSlotCount || g_slots[slot]) return 1;
    g_slots[slot] = callback;
    return 0;
}
int StopTimer(int slot) {
    if (!TimersInitialised || slot < 0 || slot >= TimerSlotCount || !g_slots[slot]) return 1;
    g_slots[slot] = nullptr;
    return 0;
}
void StopAllTimers() {
    for (int slot = 0; slot < TimerSlotCount; ++slot) StopTimer(slot);
    TimersInitialised = 0;
}
void PauseTimers(int) {}
uint64_t ReadTsc() { return 0; }
void CreateInstanceMutex() {}
bool InstanceMutexExisted() { return false; }
void ReleaseInstanceMutex() {}
