#include "platform/timers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "sys/app.h"
#include "sys/timer.h"

std::array<TimerSlot, kTimerSlotCount> TimerSlots;
TimersState Timers;
int InstanceMutex = -1;

namespace {

constexpr int kPausedWorkerPollMs = 5;
constexpr char kInstanceMutexName[] = "Quillfray 2";

std::atomic<bool> InstanceExisted{false};
std::atomic<bool> InstanceNameBad{false};

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kTimerSlotCount;
}

// Slot 1's kind of call: never re-entered, and skipped (not made up) while paused.
void MultimediaTick(int slot) {
    TimerSlot& s = TimerSlots[slot];
    if (s.id.load(std::memory_order_acquire) == kTimerFreeMark) return;
    if (Timers.TimersPaused.load(std::memory_order_acquire) != 0) return;
    if (s.busy.test_and_set(std::memory_order_acquire)) return;
    s.callback();
    s.busy.clear(std::memory_order_release);
}

// One pass of a worker slot's loop: the milliseconds to sleep next, or -1 once it is freed.
int WorkerStep(int slot) {
    TimerSlot& s = TimerSlots[slot];
    if (s.id.load(std::memory_order_acquire) == kTimerFreeMark) return -1;
    if (Timers.TimersPaused.load(std::memory_order_acquire) != 0) return kPausedWorkerPollMs;
    const uint64_t start = ReadTsc();
    s.startStamp.store(start, std::memory_order_relaxed);
    s.callback();
    const uint64_t elapsedMs =
        (ReadTsc() - start) * 1000 / static_cast<uint64_t>(Timers.TscTicksPerSecond);
    const uint64_t period = static_cast<uint64_t>(s.period > 0 ? s.period : 0);
    return elapsedMs < period ? static_cast<int>(period - elapsedMs) : 0;
}

// Waits until the reference clock has moved on by `ticks` from now.
void WaitReferenceTicks(int64_t ticks) {
    sys::WaitUntilNs(sys::MonotonicNs() + static_cast<uint64_t>(ticks));
}

}  // namespace

uint64_t ReadTsc() {
    return sys::ReadTimeStampCounter();
}

int InitTimers() {
    for (TimerSlot& s : TimerSlots) {
        s.id.store(kTimerFreeMark, std::memory_order_release);
        s.busy.clear();
        s.mode = 0;
    }
    Timers.TimersPaused.store(0, std::memory_order_release);

    // The reference clock is the monotonic nanosecond clock; it always exists.
    if (Timers.ReferenceClockFrequency == -1) {
        Timers.ReferenceClockFrequency = static_cast<int64_t>(sys::kNanosecondsPerSecond);
        Timers.ReferenceIsPerformanceCounter = true;
    }

    WaitReferenceTicks(Timers.ReferenceClockFrequency / 10);
    const uint64_t first = ReadTsc();
    WaitReferenceTicks(Timers.ReferenceClockFrequency / 4);
    const uint64_t second = ReadTsc();
    Timers.TscTicksPerSecond = static_cast<int64_t>((second - first) * 4);
    Timers.TscTicksPerMicrosecond = static_cast<int>(Timers.TscTicksPerSecond / 1000000);
    if (Timers.TscTicksPerSecond <= 0) {
        // A counter that does not move cannot pace anything (and the worker divides by its
        // rate): use the nanosecond clock, whose rate is known.
        sys::UseNanosecondCounter();
        Timers.TscTicksPerSecond = static_cast<int64_t>(sys::kNanosecondsPerSecond);
        Timers.TscTicksPerMicrosecond = 1000;
    }

    Timers.TimersInitialised.store(1, std::memory_order_release);
    return 0;
}

int StartTimer(int slot, int periodMs, TimerCallback callback, int mode) {
    if (Timers.TimersInitialised.load(std::memory_order_acquire) == 0) return 1;
    if (!ValidSlot(slot) || callback == nullptr) return 1;
    TimerSlot& s = TimerSlots[slot];
    // A running slot keeps its thread; starting it again would lose track of that one.
    if (s.id.load(std::memory_order_acquire) != kTimerFreeMark) return 1;
    s.callback = callback;
    if (mode == kTimerModeMultimedia) {
        if (periodMs <= 0) return 1;
        s.busy.clear();
        s.id.store(static_cast<uint32_t>(slot + 1), std::memory_order_release);
        if (!sys::StartPeriodicThread(slot, periodMs, MultimediaTick)) {
            s.id.store(kTimerFreeMark, std::memory_order_release);
            return 1;
        }
    } else if (mode == kTimerModeWorker) {
        s.id.store(kTimerStartingMark, std::memory_order_release);
        s.period = periodMs;
        if (!sys::StartWorkerThread(slot, WorkerStep)) {
            s.id.store(kTimerFreeMark, std::memory_order_release);
            return 1;
        }
        s.id.store(static_cast<uint32_t>(slot + 1), std::memory_order_release);
    } else {
        return 1;
    }
    s.mode = static_cast<uint8_t>(mode);
    return 0;
}

int StopTimer(int slot) {
    if (!ValidSlot(slot)) return 1;
    TimerSlot& s = TimerSlots[slot];
    if (Timers.TimersInitialised.load(std::memory_order_acquire) == 0) return 1;
    if (s.id.load(std::memory_order_acquire) == kTimerFreeMark) return 1;
    // Freed first, then waited for: callers free what the callback uses once this returns.
    s.id.store(kTimerFreeMark, std::memory_order_release);
    sys::StopTimerThread(slot);
    s.mode = 0;
    s.busy.clear();
    s.period = 0;
    return 0;
}

void StopAllTimers() {
    for (int slot = 0; slot < kTimerSlotCount; ++slot) StopTimer(slot);
    Timers.TimersInitialised.store(0, std::memory_order_release);
}

void MarkAllTimersStopped() {
    for (TimerSlot& s : TimerSlots) s.id.store(kTimerFreeMark, std::memory_order_release);
    Timers.TimersInitialised.store(0, std::memory_order_release);
}

void PauseTimers(int active) {
    Timers.TimersPaused.store(active == 0 ? 1 : 0, std::memory_order_release);
}

bool InstanceNameValid(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > kInstanceNameMax) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool InstanceNameRefused() {
    return InstanceNameBad.load();
}

void CreateInstanceMutex() {
    std::string name = kInstanceMutexName;
    const char* instance = std::getenv("QF_INSTANCE");
    InstanceNameBad.store(instance != nullptr && !InstanceNameValid(instance));
    if (InstanceNameBad.load()) {
        InstanceMutex = -1;
        InstanceExisted.store(false);
        return;
    }
    if (instance) name = name + "-" + instance;
    const sys::InstanceLock lock = sys::AcquireSingleInstance(name.c_str());
    InstanceMutex = lock.handle;
    // A lock file that cannot be used leaves the game running, as a failed mutex would.
    InstanceExisted.store(lock.state == sys::InstanceLockState::HeldElsewhere);
}

bool InstanceMutexExisted() {
    return InstanceExisted.load();
}

void ReleaseInstanceMutex() {
    if (InstanceMutex < 0) return;
    sys::ReleaseSingleInstance(InstanceMutex);
    InstanceMutex = -1;
}
