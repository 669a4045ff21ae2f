#include "sys/timer_manual.h"

#include <array>
#include <atomic>

#include "sys/timer_internal.h"

namespace sys {
namespace {

enum class ManualKind { None, Periodic, Worker };

struct ManualSlot {
    ManualKind kind = ManualKind::None;
    uint64_t due = 0;
    uint64_t start = 0;
    uint64_t period = 0;
    uint64_t stall = 0;
    // Changes with every start and stop, so a call that stopped or restarted its own slot is
    // not rescheduled afterwards.
    uint32_t generation = 0;
    PeriodicFn tick = nullptr;
    WorkerStepFn step = nullptr;
};

struct ManualClock {
    uint64_t tscRate = kNanosecondsPerSecond;
    bool advancing = false;
    int runningSlot = -1;
    std::array<ManualSlot, kTimerThreadSlots> slots{};
};

ManualClock g_clock;
// Read by any thread (a network or film thread asks the time); moved by the clock's owner.
std::atomic<uint64_t> g_now{kManualClockStartNs};

// The earliest slot due by the target, or -1; ties go to the lower slot.
int NextDue(uint64_t target) {
    int best = -1;
    for (int i = 0; i < kTimerThreadSlots; ++i) {
        const ManualSlot& s = g_clock.slots[i];
        if (s.kind == ManualKind::None || s.due > target) continue;
        if (best < 0 || s.due < g_clock.slots[best].due) best = i;
    }
    return best;
}

void RunCall(int index) {
    ManualSlot& s = g_clock.slots[index];
    if (g_now.load() < s.due) g_now.store(s.due);
    const uint32_t generation = s.generation;
    g_clock.runningSlot = index;
    if (s.kind == ManualKind::Periodic) {
        s.tick(index);
        if (s.generation != generation) return;
        // The first deadline after the call's end: passed ones are dropped.
        s.due = s.start + ((g_now.load() - s.start) / s.period + 1) * s.period;
    } else {
        const uint64_t callStart = g_now.load();
        const int ms = s.step(index);
        if (s.generation != generation) return;
        if (ms < 0) {
            s.kind = ManualKind::None;
        } else {
            s.due = g_now.load() + static_cast<uint64_t>(ms) * 1'000'000;
            // A step that neither slept nor took time would hold the clock still forever.
            if (s.due == callStart) s.due += kManualPollStepNs;
        }
    }
}

}  // namespace

uint64_t ManualNowNs() {
    return g_now.load();
}

uint64_t ManualReadTsc(bool nanoseconds) {
    const uint64_t now = g_now.load();
    if (nanoseconds) return now;
    const uint64_t rate = g_clock.tscRate;
    return now / kNanosecondsPerSecond * rate +
           now % kNanosecondsPerSecond * rate / kNanosecondsPerSecond;
}

bool ManualStartPeriodic(int slot, int periodMs, PeriodicFn tick) {
    ManualSlot& s = g_clock.slots[slot];
    s.kind = ManualKind::Periodic;
    s.period = static_cast<uint64_t>(periodMs > 0 ? periodMs : 1) * 1'000'000;
    s.start = g_now.load();
    s.due = s.start + s.period;
    s.stall = 0;
    s.tick = tick;
    s.step = nullptr;
    s.generation += 1;
    return true;
}

bool ManualStartWorker(int slot, WorkerStepFn step) {
    ManualSlot& s = g_clock.slots[slot];
    s.kind = ManualKind::Worker;
    s.period = 0;
    s.start = g_now.load();
    s.due = g_now.load();  // a new thread runs its first step at once
    s.stall = 0;
    s.tick = nullptr;
    s.step = step;
    s.generation += 1;
    return true;
}

void ManualStop(int slot) {
    ManualSlot& s = g_clock.slots[slot];
    if (s.kind == ManualKind::None) return;
    s.kind = ManualKind::None;
    s.generation += 1;
}

int ManualRunningSlot() {
    return g_clock.runningSlot;
}

void ResetManualClock() {
    g_clock = ManualClock{};
    g_now.store(kManualClockStartNs);
    ResetNanosecondCounterChoice();
}

void AdvanceManualClock(uint64_t ns) {
    if (g_clock.advancing) {
        // Time spent inside a running call.
        g_now.fetch_add(ns);
        return;
    }
    const uint64_t target = g_now.load() + ns;
    g_clock.advancing = true;
    for (int index = NextDue(target); index >= 0; index = NextDue(target)) {
        ManualSlot& s = g_clock.slots[index];
        if (s.stall > 0) {
            s.due += s.stall;
            s.stall = 0;
            continue;
        }
        const int outer = g_clock.runningSlot;
        RunCall(index);
        g_clock.runningSlot = outer;
    }
    if (g_now.load() < target) g_now.store(target);
    g_clock.advancing = false;
}

void AdvanceManualClockMs(int ms) {
    if (ms > 0) AdvanceManualClock(static_cast<uint64_t>(ms) * 1'000'000);
}

void SetManualTscRate(uint64_t ticksPerSecond) {
    g_clock.tscRate = ticksPerSecond;
}

void StallNextTimerCall(int slot, uint64_t ns) {
    if (slot >= 0 && slot < kTimerThreadSlots) g_clock.slots[slot].stall += ns;
}

}  // namespace sys
