// The timer service on the manual clock (and one short run on real threads).
#include "platform/timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "sys/app.h"
#include "sys/backend.h"
#include "sys/timer.h"
#include "sys/timer_manual.h"

namespace {

constexpr uint64_t kMs = 1'000'000;

std::vector<uint64_t> g_calls;  // manual-clock time of each callback's start
int g_workMs = 0;               // how long each callback runs

// The time is stored before the clock moves, so g_calls holds when a call began, not when it
// ended. Advancing the manual clock inside the call stands for g_workMs milliseconds of work.
void RecordingCallback() {
    g_calls.push_back(sys::MonotonicNs());
    sys::AdvanceManualClockMs(g_workMs);
}

class TimersTest : public ::testing::Test {
protected:
    // InitTimers spends 350 ms of manual time on calibration, so start_ is read after it; read
    // earlier, every offset would be 350 too high.
    void SetUp() override {
        sys::ResetManualClock();
        g_calls.clear();
        g_workMs = 0;
        ASSERT_EQ(InitTimers(), 0);
        start_ = sys::MonotonicNs();
    }
    void TearDown() override {
        StopAllTimers();
        sys::ResetManualClock();
    }
    // Whole milliseconds since start_, rounded down. The subtraction is unsigned, so a call older
    // than start_ would come out as a huge number; tests that move start_ empty g_calls first.
    std::vector<uint64_t> CallOffsetsMs() const {
        std::vector<uint64_t> out;
        for (uint64_t t : g_calls) out.push_back((t - start_) / kMs);
        return out;
    }
    uint64_t start_ = 0;
};

TEST_F(TimersTest, WorkerSleepsOutTheRestOfItsPeriod) {
    struct Case {
        int workMs;
        int periodMs;
        std::vector<uint64_t> calls;
    };
    const Case cases[] = {
        {0, 50, {0, 50, 100, 150}},
        {20, 50, {0, 50, 100, 150}},  // 20 ms of work, 30 ms of sleep
        {60, 50, {0, 60, 120}},       // over its period: no sleep at all
        {50, 50, {0, 50, 100, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workMs);
        g_calls.clear();
        g_workMs = c.workMs;
        start_ = sys::MonotonicNs();
        ASSERT_EQ(StartTimer(0, c.periodMs, RecordingCallback, kTimerModeWorker), 0);
        // The window closes before the next call would be due: 200 ms for calls 50 ms apart, 180
        // ms for calls 60 ms apart.
        sys::AdvanceManualClockMs(170);
        EXPECT_EQ(CallOffsetsMs(), c.calls);
        ASSERT_EQ(StopTimer(0), 0);
        sys::AdvanceManualClockMs(200);
    }
}

TEST_F(TimersTest, PausedSlotsMakeNoCallsAndNoneAreMadeUp) {
    // The periodic slot waits one full period before its first call while the worker calls at
    // once, so 17, 34 and 51 come from slot 1 and 0 and 50 from slot 0. The deadline at 51,
    // exactly where the advance ends, still runs.
    ASSERT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 0);
    ASSERT_EQ(StartTimer(0, 50, RecordingCallback, kTimerModeWorker), 0);
    sys::AdvanceManualClockMs(51);
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint64_t>{0, 17, 34, 50, 51}));

    // Zero holds the calls back and 1 lets them go on; the slots stay started in between.
    PauseTimers(0);
    g_calls.clear();
    sys::AdvanceManualClockMs(1000);
    EXPECT_TRUE(g_calls.empty());

    PauseTimers(1);
    start_ = sys::MonotonicNs();  // 1051 ms after the start
    // The window ends at 1068 ms, before the following 17 ms deadline at 1071, so each slot gets
    // one call. More would mean that calls missed during the pause were being made up.
    sys::AdvanceManualClockMs(17);
    // The 17 ms clock runs at its next deadline (1054 ms), the worker at its next 5 ms idle
    // poll (1055 ms).
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint64_t>{3, 4}));
}

TEST_F(TimersTest, LateCallsOfThePeriodicSlotDropTheDeadlinesTheyMissed) {
    // Held up 40 ms before its first call: one call at 57, then the 68 ms deadline.
    ASSERT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 0);
    // The call due at 17 starts at 57, after 34 and 51 have gone by. The next one keeps to the
    // grid at 4 * 17 = 68 instead of moving to 57 + 17 = 74.
    sys::StallNextTimerCall(1, 40 * kMs);
    sys::AdvanceManualClockMs(70);
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint64_t>{57, 68}));
    ASSERT_EQ(StopTimer(1), 0);

    // A call that runs 40 ms: the 34 and 51 ms deadlines pass during it.
    g_calls.clear();
    g_workMs = 40;
    // Deadlines count from StartTimer, so start_ is read again just before it.
    start_ = sys::MonotonicNs();
    ASSERT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 0);
    sys::AdvanceManualClockMs(70);
    EXPECT_EQ(CallOffsetsMs(), (std::vector<uint64_t>{17, 68}));
}

TEST_F(TimersTest, ServiceAndSlotGuards) {
    // SetUp has already initialised the service, so it is shut down first to reach the state in
    // which both calls are refused with 1.
    StopAllTimers();
    EXPECT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 1);  // not initialised
    EXPECT_EQ(StopTimer(1), 1);
    ASSERT_EQ(InitTimers(), 0);

    EXPECT_EQ(StopTimer(2), 1);  // free slot
    EXPECT_EQ(StartTimer(-1, 17, RecordingCallback, 1), 1);
    EXPECT_EQ(StartTimer(kTimerSlotCount, 17, RecordingCallback, 1), 1);
    EXPECT_EQ(StopTimer(kTimerSlotCount), 1);
    EXPECT_EQ(StartTimer(2, 17, RecordingCallback, 2), 1);  // no such mode
    EXPECT_EQ(StartTimer(2, 17, nullptr, 1), 1);
    EXPECT_EQ(StartTimer(2, 0, RecordingCallback, 1), 1);
    // A refused start must not leave the slot claimed.
    EXPECT_EQ(TimerSlots[2].id.load(), kTimerFreeMark);

    ASSERT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 0);
    EXPECT_NE(TimerSlots[1].id.load(), kTimerFreeMark);
    EXPECT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 1);  // still running
    EXPECT_EQ(StopTimer(1), 0);
    EXPECT_EQ(TimerSlots[1].id.load(), kTimerFreeMark);
    EXPECT_EQ(StopTimer(1), 1);

    ASSERT_EQ(StartTimer(0, 50, RecordingCallback, kTimerModeWorker), 0);
    ASSERT_EQ(StartTimer(1, 17, RecordingCallback, kTimerModeMultimedia), 0);
    StopAllTimers();
    EXPECT_EQ(Timers.TimersInitialised.load(), 0);
    StopAllTimers();
    EXPECT_EQ(Timers.TimersInitialised.load(), 0);
    g_calls.clear();
    sys::AdvanceManualClockMs(200);
    EXPECT_TRUE(g_calls.empty());
}

void StopOwnSlot() {
    g_calls.push_back(sys::MonotonicNs());
    // StopTimer cannot wait here for the running call to end, because that call is the one waiting
    // for StopTimer to return.
    EXPECT_EQ(StopTimer(0), 0);
}

TEST_F(TimersTest, ACallbackMayStopItsOwnSlot) {
    ASSERT_EQ(StartTimer(0, 10, StopOwnSlot, kTimerModeWorker), 0);
    sys::AdvanceManualClockMs(100);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(StartTimer(0, 10, RecordingCallback, kTimerModeWorker), 0);
}

TEST_F(TimersTest, CalibrationMeasuresTheCounterAgainstTheReferenceClock) {
    struct Case {
        uint64_t counterHz;
        int64_t perSecond;
        int perMicrosecond;
    };
    const Case cases[] = {
        {1'000'000'000, 1'000'000'000, 1000},
        {2'400'000'000, 2'400'000'000, 2400},
        {599'999'996, 599'999'996, 599},
        {0, 1'000'000'000, 1000},  // a counter that stands: the nanosecond clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counterHz);
        StopAllTimers();
        sys::ResetManualClock();
        // The rate has to be in place before InitTimers, which measures it.
        sys::SetManualTscRate(c.counterHz);
        const uint64_t before = sys::MonotonicNs();
        ASSERT_EQ(InitTimers(), 0);
        EXPECT_EQ(sys::MonotonicNs() - before, 350 * kMs);
        EXPECT_EQ(Timers.TscTicksPerSecond, c.perSecond);
        // The rate divided by a million is rounded down: 599,999,996 gives 599, not 600.
        EXPECT_EQ(Timers.TscTicksPerMicrosecond, c.perMicrosecond);
        EXPECT_EQ(sys::TimeStampCounterIsNanoseconds(), c.counterHz == 0);
    }
    // After the fallback the counter follows the reference clock.
    const uint64_t tsc = ReadTsc();
    // This relies on the standing counter being the last case in the table; 3 ms then reads as
    // 3,000,000 ticks.
    sys::AdvanceManualClockMs(3);
    EXPECT_EQ(ReadTsc() - tsc, 3 * kMs);
}

TEST_F(TimersTest, InstanceLockTakenTwice) {
    CreateInstanceMutex();
    EXPECT_FALSE(InstanceMutexExisted());
    // The handle is copied because the next CreateInstanceMutex sets InstanceMutex to -1 while the
    // first lock is still held; the copy is what releases it below.
    const int held = InstanceMutex;
    ASSERT_GE(held, 0);
    // What a second copy of the program sees while this one runs.
    const sys::InstanceLock second = sys::AcquireSingleInstance("Quillfray 2");
    EXPECT_EQ(second.state, sys::InstanceLockState::HeldElsewhere);
    CreateInstanceMutex();
    EXPECT_TRUE(InstanceMutexExisted());
    EXPECT_EQ(InstanceMutex, -1);

    sys::ReleaseSingleInstance(held);
    CreateInstanceMutex();
    EXPECT_FALSE(InstanceMutexExisted());
    ReleaseInstanceMutex();
    EXPECT_EQ(InstanceMutex, -1);
    ReleaseInstanceMutex();  // twice is harmless
}

TEST_F(TimersTest, NamedInstancesHaveLocksOfTheirOwn) {
    // The length limit is 32 characters: the third name has 32 and the last has 33.
    const std::pair<const char*, bool> names[] = {
        {"copy-1_B", true},
        {"a", true},
        {"abcdefghijklmnopqrstuvwxyz012345", true},
        {"", false},
        {"a/b", false},
        {"..", false},
        {"a b", false},
        {"abcdefghijklmnopqrstuvwxyz0123456", false},
    };
    for (const auto& [name, valid] : names) EXPECT_EQ(InstanceNameValid(name), valid) << name;

    // CreateInstanceMutex looks at the variable when it is called, so it is set first. The lock's
    // name becomes the plain name, a hyphen and the instance name.
    setenv("QF_INSTANCE", "second", 1);
    CreateInstanceMutex();
    EXPECT_FALSE(InstanceMutexExisted());
    EXPECT_FALSE(InstanceNameRefused());
    const sys::InstanceLock plain = sys::AcquireSingleInstance("Quillfray 2");
    EXPECT_EQ(plain.state, sys::InstanceLockState::Acquired);  // another name, another lock
    const sys::InstanceLock same = sys::AcquireSingleInstance("Quillfray 2-second");
    EXPECT_EQ(same.state, sys::InstanceLockState::HeldElsewhere);
    sys::ReleaseSingleInstance(plain.handle);
    ReleaseInstanceMutex();
    setenv("QF_INSTANCE", "../x", 1);
    CreateInstanceMutex();
    EXPECT_TRUE(InstanceNameRefused());
    EXPECT_EQ(InstanceMutex, -1);
    unsetenv("QF_INSTANCE");
    CreateInstanceMutex();
    EXPECT_FALSE(InstanceNameRefused());
    ReleaseInstanceMutex();
}

// Real threads, briefly: once StopTimer has returned, no call is running or starts.
std::atomic<int> g_inside{0};
std::atomic<int> g_entered{0};

void BusyCallback() {
    // Set before the count goes up and cleared last, so a StopTimer that returned in the middle of
    // a call would leave a 1 for the test to see.
    g_inside.store(1);
    g_entered.fetch_add(1);
    // Most of each 1 ms period is spent inside the call.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(700);
    while (std::chrono::steady_clock::now() < until) {
    }
    g_inside.store(0);
}

// Gives up after ten seconds, so a timer that does not fire fails the test instead of hanging it.
bool WaitForEntries(int count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_entered.load() < count) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(TimersTest, RealThreadsRunNoCallbackAfterStopTimerReturns) {
    sys::SetBackend(sys::Backend::Real);
    for (int round = 0; round < 20; ++round) {
        // Even rounds use slot 0 in mode 0 and odd rounds slot 1 in mode 1, ten rounds each.
        const int mode = round % 2;
        const int slot = mode;
        g_entered.store(0);
        ASSERT_EQ(StartTimer(slot, 1, BusyCallback, mode), 0);
        ASSERT_TRUE(WaitForEntries(2));
        ASSERT_EQ(StopTimer(slot), 0);
        EXPECT_EQ(g_inside.load(), 0);
        const int entered = g_entered.load();
        // The yields give a late call time to start, which the count would then show.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        EXPECT_EQ(g_entered.load(), entered);
    }
    sys::SetBackend(sys::Backend::Null);
}

}  // namespace
