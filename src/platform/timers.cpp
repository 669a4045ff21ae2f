#include "platform/timers.h"

#include <array>

// minimal until its module lands: slots are recorded, no thread runs them.
std::atomic<int> TimersInitialised{0};

namespace {
std::array<TimerCallback, 6> g_slots{};
}

int InitTimers() {
    TimersInitialised = 1;
    return 0;
}

int StartTimer(int slot, int, TimerCallback callback, int) {
    if (!TimersInitialised || slot < 0 || slot >= 6 || g_slots[static_cast<size_t>(slot)]) return 1;
    g_slots[static_cast<size_t>(slot)] = callback;
    return 0;
}

int StopTimer(int slot) {
    if (!TimersInitialised || slot < 0 || slot >= 6 || !g_slots[static_cast<size_t>(slot)]) return 1;
    g_slots[static_cast<size_t>(slot)] = nullptr;
    return 0;
}
