#include "sys/timer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "sys/timer_manual.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QF_HAVE_TSC 1
#endif

#include "sys/backend_internal.h"
#include "sys/crash.h"
#include "sys/timer_internal.h"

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

// The stop request of one thread. Each thread has its own, so a thread that was asked to end
// and still finishes its last call never mistakes a later start of its slot for its own.
struct ThreadState {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    // On the script clock: a call handed to the thread, its end, and a worker step's answer.
    bool request = false;
    bool done = false;
    int result = 0;
};

// One slot: the thread object and its state, guarded by `control`, which start and stop hold
// while they create or join.
struct RealSlot {
    std::mutex control;
    std::shared_ptr<ThreadState> state;
    std::thread thread;
};

// Set on a timer thread for the time its loop runs.
thread_local int t_slot = -1;
thread_local ThreadState* t_state = nullptr;

// Who moves the script clock, and where it started on both clocks.
struct ScriptClock {
    std::atomic<bool> on{false};
    bool paced = true;
    std::thread::id owner;
    uint64_t wallStartNs = 0;
    uint64_t manualStartNs = 0;
    uint64_t calls = 0;
};
ScriptClock g_script;
std::atomic<ScriptClockListener> g_scriptListener{nullptr};

void NotifyScriptClockListener() {
    if (const ScriptClockListener listener = g_scriptListener.load()) listener(ManualNowNs());
}

bool OnScriptClock() {
    return g_script.on.load(std::memory_order_acquire);
}

// Whether a sleep of this thread moves the manual clock: every thread on the null back end;
// on the script clock its owner, and a slot's call that the clock handed over (the owner waits
// for it meanwhile). Any other thread sleeps for real and leaves the clock alone.
bool MovesManualClock() {
    if (!OnScriptClock()) return true;
    return t_slot >= 0 || std::this_thread::get_id() == g_script.owner;
}

// A paced script clock waits for the wall clock to catch up after its owner moved it.
void PaceScriptClock() {
    if (!OnScriptClock() || !g_script.paced || std::this_thread::get_id() != g_script.owner) return;
    const uint64_t wallTarget = g_script.wallStartNs + (ManualNowNs() - g_script.manualStartNs);
    const uint64_t now = SteadyNs();
    if (wallTarget > now) std::this_thread::sleep_for(std::chrono::nanoseconds(wallTarget - now));
}

// A manual-clock advance from this thread, or a real wait of the same length from another.
void ManualWait(uint64_t ns) {
    if (MovesManualClock()) {
        AdvanceManualClock(ns);
        PaceScriptClock();
    } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
}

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
bool WaitOrStop(ThreadState& state, Clock::time_point deadline) {
    std::unique_lock lock(state.m);
    return state.cv.wait_until(lock, deadline, [&] { return state.stop; });
}

bool StopRequested(ThreadState& state) {
    std::lock_guard lock(state.m);
    return state.stop;
}

void RequestStop(ThreadState& state) {
    {
        std::lock_guard lock(state.m);
        state.stop = true;
    }
    state.cv.notify_all();
}

void PeriodicLoop(int slot, int periodMs, PeriodicFn tick, std::shared_ptr<ThreadState> state) {
    const ScopedFaultStack faultStack;
    t_slot = slot;
    t_state = state.get();
    const auto period = std::chrono::milliseconds(std::max(periodMs, 1));
    const auto start = Clock::now();
    int64_t k = 1;
    while (!WaitOrStop(*state, start + k * period)) {
        tick(slot);
        // Deadlines that passed while this call ran, or while the thread was held up, are
        // dropped rather than made up in a burst.
        const int64_t passed = (Clock::now() - start) / period;
        k = std::max(k + 1, passed + 1);
    }
}

void WorkerLoop(int slot, WorkerStepFn step, std::shared_ptr<ThreadState> state) {
    const ScopedFaultStack faultStack;
    t_slot = slot;
    t_state = state.get();
    while (!StopRequested(*state)) {
        const int ms = step(slot);
        if (ms < 0) return;
        if (WaitOrStop(*state, Clock::now() + std::chrono::milliseconds(ms))) return;
    }
}

// A slot's thread on the script clock: it runs each call the clock hands it, and nothing else.
void ScriptedLoop(int slot, PeriodicFn tick, WorkerStepFn step,
                  std::shared_ptr<ThreadState> state) {
    const ScopedFaultStack faultStack;
    t_slot = slot;
    t_state = state.get();
    for (;;) {
        {
            std::unique_lock lock(state->m);
            state->cv.wait(lock, [&] { return state->stop || state->request; });
            if (!state->request) return;
            state->request = false;
        }
        int result = 0;
        if (tick)
            tick(slot);
        else
            result = step(slot);
        {
            std::lock_guard lock(state->m);
            state->result = result;
            state->done = true;
        }
        state->cv.notify_all();
        if (result < 0) return;
    }
}

// With `control` held: ends a previous thread of the slot, if any.
void ReapLocked(RealSlot& s) {
    if (s.state) RequestStop(*s.state);
    if (s.thread.joinable()) s.thread.join();
    s.state.reset();
}

template <typename Launch>
bool StartRealThread(int slot, Launch launch) {
    RealSlot& s = RealSlots()[slot];
    // From a slot's own thread: it cannot wait for itself, and its loop would go on.
    if (t_slot == slot) return false;
    std::lock_guard control(s.control);
    ReapLocked(s);
    auto state = std::make_shared<ThreadState>();
    try {
        s.thread = launch(state);
    } catch (const std::system_error&) {
        return false;
    }
    s.state = std::move(state);
    return true;
}

void StopRealThread(int slot) {
    RealSlot& s = RealSlots()[slot];
    if (t_slot == slot) {
        // The thread cannot wait for itself; it ends after this call. Detach it so that an
        // exit from here does not destroy a joinable thread, unless another thread is already
        // stopping it (that one joins).
        RequestStop(*t_state);
        std::unique_lock control(s.control, std::try_to_lock);
        if (control.owns_lock() && s.state.get() == t_state) {
            if (s.thread.joinable()) s.thread.detach();
            s.state.reset();
        }
        return;
    }
    std::lock_guard control(s.control);
    ReapLocked(s);
}

// Hands the slot's due call to its thread and waits for its end: the answer of a worker step,
// or -1 when the thread is gone.
int RunOnSlotThread(int slot) {
    std::shared_ptr<ThreadState> state;
    {
        std::lock_guard control(RealSlots()[slot].control);
        state = RealSlots()[slot].state;
    }
    if (!state) return -1;
    std::unique_lock lock(state->m);
    if (state->stop) return -1;
    state->request = true;
    state->done = false;
    state->cv.notify_all();
    state->cv.wait(lock, [&] { return state->done; });
    state->done = false;
    return state->result;
}

void ScriptedTick(int slot) {
    RunOnSlotThread(slot);
}

int ScriptedStep(int slot) {
    return RunOnSlotThread(slot);
}

// On the script clock: the slot's own thread, with its calls scheduled by the manual clock.
bool StartScriptedThread(int slot, int periodMs, PeriodicFn tick, WorkerStepFn step) {
    const bool started = StartRealThread(slot, [&](std::shared_ptr<ThreadState> state) {
        return std::thread(ScriptedLoop, slot, tick, step, std::move(state));
    });
    if (!started) return false;
    return tick ? ManualStartPeriodic(slot, periodMs, ScriptedTick)
                : ManualStartWorker(slot, ScriptedStep);
}

void RealPollPause() {
#ifdef QF_HAVE_TSC
    _mm_pause();
#endif
}

void RealSleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealWaitUntilNs(uint64_t deadlineNs) {
    constexpr uint64_t kSpinNs = 2'000'000;
    for (;;) {
        const uint64_t now = SteadyNs();
        if (now >= deadlineNs) return;
        // Sleep most of the way; poll the last stretch so the deadline is met closely.
        if (deadlineNs - now > kSpinNs) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(deadlineNs - now - kSpinNs / 2));
        } else {
            RealPollPause();
        }
    }
}

void RealPollSleep(uint64_t ns) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

bool RealStartPeriodic(int slot, int periodMs, PeriodicFn tick) {
    return StartRealThread(slot, [&](std::shared_ptr<ThreadState> state) {
        return std::thread(PeriodicLoop, slot, periodMs, tick, std::move(state));
    });
}

bool RealStartWorker(int slot, WorkerStepFn step) {
    return StartRealThread(slot, [&](std::shared_ptr<ThreadState> state) {
        return std::thread(WorkerLoop, slot, step, std::move(state));
    });
}

bool RealOnTimerThread(int slot) {
    return t_slot == slot;
}

void ManualWaitUntilNs(uint64_t deadlineNs) {
    const uint64_t now = ManualNowNs();
    if (deadlineNs > now) ManualWait(deadlineNs - now);
}

void ManualSleepMs(int ms) {
    ManualWait(static_cast<uint64_t>(ms) * 1'000'000);
}

void ManualPollPause() {
    ManualWait(kManualPollStepNs);
}

bool ManualOnTimerThread(int slot) {
    return ManualRunningSlot() == slot;
}

struct TimerBackendOps {
    // The clocks, which the script clock takes from the manual table on either back end.
    uint64_t (*readTsc)();
    bool (*tscIsNanoseconds)();
    uint64_t (*nowNs)();
    void (*waitUntilNs)(uint64_t deadlineNs);
    void (*sleepMs)(int ms);
    void (*pollPause)();
    void (*pollSleep)(uint64_t ns);
    // The back end's own: the wall clock and the slots' threads.
    uint64_t (*wallNs)();
    bool (*startPeriodic)(int slot, int periodMs, PeriodicFn tick);
    bool (*startWorker)(int slot, WorkerStepFn step);
    bool (*onTimerThread)(int slot);
};

constexpr TimerBackendOps kRealOps = {
    []() -> uint64_t {
#ifdef QF_HAVE_TSC
        if (!g_forceNanoseconds.load(std::memory_order_relaxed) && InvariantTsc()) return __rdtsc();
#endif
        return SteadyNs();
    },
    []() { return !InvariantTsc(); },
    SteadyNs,
    RealWaitUntilNs,
    RealSleepMs,
    RealPollPause,
    RealPollSleep,
    SteadyNs,
    RealStartPeriodic,
    RealStartWorker,
    RealOnTimerThread,
};

constexpr TimerBackendOps kManualOps = {
    []() { return ManualReadTsc(g_forceNanoseconds.load()); },
    []() { return false; },
    ManualNowNs,
    ManualWaitUntilNs,
    ManualSleepMs,
    ManualPollPause,
    // A poll on the manual clock moves it one step, however long it meant to sleep.
    [](uint64_t) { ManualPollPause(); },
    ManualNowNs,
    ManualStartPeriodic,
    ManualStartWorker,
    ManualOnTimerThread,
};

constinit BackendTables<TimerBackendOps> g_ops{kRealOps, kManualOps};

// The clocks read the manual clock on the null back end, and for a scripted run.
const TimerBackendOps& ClockOps() {
    return OnScriptClock() ? kManualOps : g_ops.Chosen();
}

}  // namespace

void SelectTimerBackend(Backend backend) {
    g_ops.Select(backend);
}

uint64_t ReadTimeStampCounter() {
    return ClockOps().readTsc();
}

bool TimeStampCounterIsNanoseconds() {
    if (g_forceNanoseconds.load()) return true;
    return ClockOps().tscIsNanoseconds();
}

void UseNanosecondCounter() {
    g_forceNanoseconds.store(true);
}

void ResetNanosecondCounterChoice() {
    g_forceNanoseconds.store(false);
}

uint64_t MonotonicNs() {
    return ClockOps().nowNs();
}

uint64_t WallClockNs() {
    return g_ops->wallNs();
}

uint32_t MillisecondTime() {
    return static_cast<uint32_t>(MonotonicNs() / 1'000'000);
}

void WaitUntilNs(uint64_t deadlineNs) {
    ClockOps().waitUntilNs(deadlineNs);
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    ClockOps().sleepMs(ms);
}

void PollPause() {
    ClockOps().pollPause();
}

void PollSleep(uint64_t ns) {
    ClockOps().pollSleep(ns);
}

bool StartPeriodicThread(int slot, int periodMs, PeriodicFn tick) {
    if (!ValidSlot(slot) || tick == nullptr) return false;
    if (OnScriptClock()) return StartScriptedThread(slot, periodMs, tick, nullptr);
    return g_ops->startPeriodic(slot, periodMs, tick);
}

bool StartWorkerThread(int slot, WorkerStepFn step) {
    if (!ValidSlot(slot) || step == nullptr) return false;
    if (OnScriptClock()) return StartScriptedThread(slot, 0, nullptr, step);
    return g_ops->startWorker(slot, step);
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
    // A scripted run's calls run on the slots' own threads, as on the real back end.
    if (OnScriptClock()) return RealOnTimerThread(slot);
    return g_ops->onTimerThread(slot);
}

void UseScriptClock(bool pacedToWallClock) {
    g_script.paced = pacedToWallClock;
    g_script.owner = std::this_thread::get_id();
    g_script.wallStartNs = SteadyNs();
    g_script.manualStartNs = ManualNowNs();
    g_script.calls = 0;
    g_script.on.store(true, std::memory_order_release);
}

bool ScriptClockInUse() {
    return OnScriptClock();
}

void StepScriptClock() {
    if (!OnScriptClock()) return;
    // Whole nanoseconds per call, their sum exact: 16666666 or 16666667.
    const uint64_t before = g_script.calls * kNanosecondsPerSecond / kScriptCallsPerSecond;
    g_script.calls += 1;
    const uint64_t after = g_script.calls * kNanosecondsPerSecond / kScriptCallsPerSecond;
    ManualWait(after - before);
    NotifyScriptClockListener();
}

void AdvanceScriptClockNs(uint64_t ns) {
    if (OnScriptClock() && ns > 0) {
        ManualWait(ns);
        NotifyScriptClockListener();
    }
}

void EndScriptClock() {
    if (!OnScriptClock()) return;
    StopAllTimerThreads();
    g_script.on.store(false, std::memory_order_release);
    g_script.calls = 0;
}

uint64_t ScriptClockCalls() {
    return g_script.calls;
}

void SetScriptClockListener(ScriptClockListener listener) {
    g_scriptListener.store(listener);
}

}  // namespace sys
