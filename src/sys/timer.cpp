#include "sys/timer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QF_HAVE_TSC 1
#endif

#include "sys/backend.h"
#include "sys/timer_manual.h"

namespace sys {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_forceNanoseconds{false};

bool DetectInvariantTsc() {
#ifdef QF_HAVE_TSC
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000007u) return false;
    if (!__get_cpuid(0x80000007u, &a, &b, &c, &d)) return false;
    return (d & (1u << 8)) != 0;
#else
    return false;
#endif
}

bool InvariantTsc() {
    static const bool invariant = DetectInvariantTsc();
    return invariant;
}

uint64_t SteadyNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

// One timer thread. `stop` is guarded by `m`; the thread object by `control`, which start and
// stop hold while they create or join.
struct RealSlot {
    std::mutex control;
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread;
    // The running thread's id, for the own-thread tests (read without `control`).
    std::atomic<std::thread::id> owner{};
};

void StopAllAtExit() {
    StopAllTimerThreads();
}

std::array<RealSlot, kTimerThreadSlots>& RealSlots() {
    static std::array<RealSlot, kTimerThreadSlots> slots;
    // Registered after the table exists, so it runs before the table's destructor: a joinable
    // thread destroyed at exit would abort the process.
    static const bool registered = (std::atexit(StopAllAtExit) == 0);
    (void)registered;
    return slots;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kTimerThreadSlots;
}

// Sleeps until the deadline or a stop request; true when asked to stop.
bool WaitOrStop(RealSlot& s, Clock::time_point deadline) {
    std::unique_lock lock(s.m);
    return s.cv.wait_until(lock, deadline, [&] { return s.stop; });
}

// Marks the slot's thread while its loop runs.
struct OwnerMark {
    explicit OwnerMark(RealSlot& slot) : s(slot) { s.owner.store(std::this_thread::get_id()); }
    ~OwnerMark() { s.owner.store(std::thread::id{}); }
    RealSlot& s;
};

void PeriodicLoop(int slot, int periodMs, PeriodicFn tick) {
    RealSlot& s = RealSlots()[slot];
    OwnerMark mark(s);
    const auto period = std::chrono::milliseconds(std::max(periodMs, 1));
    const auto start = Clock::now();
    int64_t k = 1;
    for (;;) {
        if (WaitOrStop(s, start + k * period)) return;
        tick(slot);
        // Deadlines that passed while this call ran, or while the thread was held up, are
        // dropped rather than made up in a burst.
        const int64_t passed = (Clock::now() - start) / period;
        k = std::max(k + 1, passed + 1);
    }
}

void WorkerLoop(int slot, WorkerStepFn step) {
    RealSlot& s = RealSlots()[slot];
    OwnerMark mark(s);
    for (;;) {
        {
            std::lock_guard lock(s.m);
            if (s.stop) return;
        }
        const int ms = step(slot);
        if (ms < 0) return;
        if (WaitOrStop(s, Clock::now() + std::chrono::milliseconds(ms))) return;
    }
}

void RequestStop(RealSlot& s) {
    {
        std::lock_guard lock(s.m);
        s.stop = true;
    }
    s.cv.notify_all();
}

// With `control` held: ends a previous thread of the slot, if any.
bool ReapLocked(RealSlot& s) {
    if (!s.thread.joinable()) return true;
    if (s.thread.get_id() == std::this_thread::get_id()) return false;
    RequestStop(s);
    s.thread.join();
    return true;
}

template <typename Fn, typename Arg>
bool StartRealThread(int slot, Fn loop, int periodMs, Arg fn) {
    RealSlot& s = RealSlots()[slot];
    std::lock_guard control(s.control);
    if (!ReapLocked(s)) return false;
    {
        std::lock_guard lock(s.m);
        s.stop = false;
    }
    try {
        if constexpr (std::is_same_v<Arg, PeriodicFn>) {
            s.thread = std::thread(loop, slot, periodMs, fn);
        } else {
            s.thread = std::thread(loop, slot, fn);
        }
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void StopRealThread(int slot) {
    RealSlot& s = RealSlots()[slot];
    RequestStop(s);
    if (s.owner.load() == std::this_thread::get_id()) {
        // The thread cannot wait for itself; it ends after this call. Detach so that an exit
        // from here does not destroy a joinable thread, unless another thread is already
        // stopping this one (it joins).
        std::unique_lock control(s.control, std::try_to_lock);
        if (control.owns_lock() && s.thread.joinable()) s.thread.detach();
        return;
    }
    std::lock_guard control(s.control);
    if (s.thread.joinable()) s.thread.join();
}

}  // namespace

uint64_t ReadTimeStampCounter() {
    if (UsingNullBackend()) return ManualReadTsc(g_forceNanoseconds.load());
#ifdef QF_HAVE_TSC
    if (!g_forceNanoseconds.load(std::memory_order_relaxed) && InvariantTsc()) return __rdtsc();
#endif
    return SteadyNs();
}

bool TimeStampCounterIsNanoseconds() {
    if (g_forceNanoseconds.load()) return true;
    return UsingNullBackend() ? false : !InvariantTsc();
}

void UseNanosecondCounter() {
    g_forceNanoseconds.store(true);
}

void ResetNanosecondCounterChoice() {
    g_forceNanoseconds.store(false);
}

uint64_t MonotonicNs() {
    return UsingNullBackend() ? ManualNowNs() : SteadyNs();
}

uint32_t MillisecondTime() {
    return static_cast<uint32_t>(MonotonicNs() / 1'000'000);
}

void WaitUntilNs(uint64_t deadlineNs) {
    if (UsingNullBackend()) {
        const uint64_t now = ManualNowNs();
        if (deadlineNs > now) AdvanceManualClock(deadlineNs - now);
        return;
    }
    constexpr uint64_t kSpinNs = 2'000'000;
    for (;;) {
        const uint64_t now = SteadyNs();
        if (now >= deadlineNs) return;
        // Sleep most of the way; poll the last stretch so the deadline is met closely.
        if (deadlineNs - now > kSpinNs) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(deadlineNs - now - kSpinNs / 2));
        } else {
            PollPause();
        }
    }
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    if (UsingNullBackend()) {
        AdvanceManualClockMs(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PollPause() {
    if (UsingNullBackend()) {
        AdvanceManualClock(kManualPollStepNs);
        return;
    }
#ifdef QF_HAVE_TSC
    _mm_pause();
#endif
}

bool StartPeriodicThread(int slot, int periodMs, PeriodicFn tick) {
    if (!ValidSlot(slot) || tick == nullptr) return false;
    if (UsingNullBackend()) return ManualStartPeriodic(slot, periodMs, tick);
    return StartRealThread(slot, PeriodicLoop, periodMs, tick);
}

bool StartWorkerThread(int slot, WorkerStepFn step) {
    if (!ValidSlot(slot) || step == nullptr) return false;
    if (UsingNullBackend()) return ManualStartWorker(slot, step);
    return StartRealThread(slot, WorkerLoop, 0, step);
}

void StopTimerThread(int slot) {
    if (!ValidSlot(slot)) return;
    ManualStop(slot);
    StopRealThread(slot);
}

void StopAllTimerThreads() {
    for (int slot = 0; slot < kTimerThreadSlots; ++slot) StopTimerThread(slot);
}

bool OnTimerThread(int slot) {
    if (!ValidSlot(slot)) return false;
    if (UsingNullBackend()) return ManualRunningSlot() == slot;
    return RealSlots()[slot].owner.load() == std::this_thread::get_id();
}

}  // namespace sys
