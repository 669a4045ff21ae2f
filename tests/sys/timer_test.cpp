// The clocks and timer threads of the platform layer.
#include "sys/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "sys/backend.h"
#include "sys/timer_manual.h"

namespace {

// Nanoseconds in a millisecond.
constexpr uint64_t kMs = 1'000'000;

// Calls in the order they ran, each as kind, slot and milliseconds since the manual clock's start:
// "p1@17 " is a periodic call on slot 1 at 17 ms.
std::string g_log;

void Tick(int slot) {
    g_log += "p" + std::to_string(slot) + "@" +
             std::to_string((sys::MonotonicNs() - sys::kManualClockStartNs) / kMs) + " ";
}

// Steps the worker may still take; a test sets it before starting CountedStep.
int g_stepsLeft = 0;
// The answer is the delay in milliseconds before the next step, or -1 to end. Starting from 3 it
// answers 10, 10, -1, giving steps at 0, 10 and 20.
int CountedStep(int slot) {
    g_log += "w" + std::to_string(slot) + "@" +
             std::to_string((sys::MonotonicNs() - sys::kManualClockStartNs) / kMs) + " ";
    return --g_stepsLeft > 0 ? 10 : -1;
}

class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetManualClock();
        g_log.clear();
    }
    void TearDown() override { sys::ResetManualClock(); }
};

TEST_F(ManualClockTest, RunsDueCallsInTimeOrderAcrossSlots) {
    g_stepsLeft = 3;
    ASSERT_TRUE(sys::StartPeriodicThread(1, 17, Tick));
    ASSERT_TRUE(sys::StartWorkerThread(0, CountedStep));
    // A periodic call first comes one full period after the start: 17 and 34 fall within the 40
    // ms, 51 does not.
    sys::AdvanceManualClockMs(40);
    // The worker's first step runs at once; it ends when its step answers -1.
    EXPECT_EQ(g_log, "w0@0 w0@10 p1@17 w0@20 p1@34 ");
    EXPECT_EQ(sys::MonotonicNs(), sys::kManualClockStartNs + 40 * kMs);
}

TEST_F(ManualClockTest, SleepsAndWaitsMoveTheClockAndRunWhatFallsDue) {
    ASSERT_TRUE(sys::StartPeriodicThread(2, 5, Tick));
    sys::SleepMs(6);
    // A call due exactly at the target time, here 10 ms, still runs.
    sys::WaitUntilNs(sys::kManualClockStartNs + 10 * kMs);
    sys::WaitUntilNs(sys::kManualClockStartNs);  // in the past: returns at once
    // Each pause moves the clock by kManualPollStepNs, so a polling loop makes time pass. The log
    // shows that a thousand of them stay short of the next call at 15 ms.
    for (int i = 0; i < 1000; ++i) sys::PollPause();
    EXPECT_EQ(g_log, "p2@5 p2@10 ");
    EXPECT_EQ(sys::MonotonicNs(),
              sys::kManualClockStartNs + 10 * kMs + 1000 * sys::kManualPollStepNs);
    EXPECT_EQ(sys::MillisecondTime(), static_cast<uint32_t>(sys::MonotonicNs() / kMs));
}

void StopSelf(int slot) {
    g_log += "stop ";
    EXPECT_TRUE(sys::OnTimerThread(slot));
    sys::StopTimerThread(slot);
}
int ZeroStep(int) {
    return 0;
}

TEST_F(ManualClockTest, StopsFromInsideAndStepsThatNeverSleep) {
    ASSERT_TRUE(sys::StartPeriodicThread(3, 1, StopSelf));
    ASSERT_TRUE(sys::StartWorkerThread(4, ZeroStep));  // must not hold the clock still
    // With a period of 1 ms, ten calls would fit; a single log entry shows that stopping from
    // inside the callback takes effect at once.
    sys::AdvanceManualClockMs(10);
    EXPECT_EQ(g_log, "stop ");
    EXPECT_FALSE(sys::OnTimerThread(3));
    // Valid slots run from 0 to kTimerThreadSlots - 1; a start outside them answers false.
    EXPECT_FALSE(sys::StartPeriodicThread(sys::kTimerThreadSlots, 1, Tick));
    EXPECT_FALSE(sys::StartWorkerThread(-1, ZeroStep));
}

TEST_F(ManualClockTest, CounterFollowsTheClockAtItsRate) {
    sys::SetManualTscRate(3'000'000'000);
    const uint64_t before = sys::ReadTimeStampCounter();
    sys::AdvanceManualClockMs(2);
    // 3,000,000,000 counts a second over 2 ms make 6,000,000.
    EXPECT_EQ(sys::ReadTimeStampCounter() - before, 6'000'000u);
    sys::UseNanosecondCounter();
    EXPECT_TRUE(sys::TimeStampCounterIsNanoseconds());
    EXPECT_EQ(sys::ReadTimeStampCounter(), sys::MonotonicNs());
}

// Atomic because RealTick counts on the timer's thread while the test polls from its own.
std::atomic<int> g_realTicks{0};
void RealTick(int slot) {
    g_realTicks.fetch_add(1);
    if (g_realTicks.load() == 3) sys::StopTimerThread(slot);  // from its own thread
}

TEST(RealTimerTest, CountersMoveForwardAndAThreadMayStopItself) {
    sys::SetBackend(sys::Backend::Real);
    const uint64_t t1 = sys::ReadTimeStampCounter();
    const uint64_t n1 = sys::MonotonicNs();
    EXPECT_GE(sys::ReadTimeStampCounter(), t1);
    EXPECT_GE(sys::MonotonicNs(), n1);

    g_realTicks.store(0);
    ASSERT_TRUE(sys::StartPeriodicThread(5, 1, RealTick));
    // Bounds the wait, so that a timer that never fires fails the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_realTicks.load() < 3 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
    }
    EXPECT_EQ(g_realTicks.load(), 3);
    // Restarting reaps the ended thread; stopping joins it.
    ASSERT_TRUE(sys::StartPeriodicThread(5, 1000, RealTick));
    // Comes well within the first 1000 ms period, so the count is still 3 afterwards.
    sys::StopTimerThread(5);
    EXPECT_EQ(g_realTicks.load(), 3);
    sys::SetBackend(sys::Backend::Null);
}

}  // namespace
