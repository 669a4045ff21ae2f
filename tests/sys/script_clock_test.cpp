// The script clock: the manual clock's schedule with the slots on threads of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sys/timer.h"
#include "sys/timer_manual.h"

namespace {

std::atomic<int> g_ticks{0};
std::atomic<int> g_offThread{0};
std::thread::id g_testThread;

void CountTick(int slot) {
    g_ticks += 1;
    if (std::this_thread::get_id() != g_testThread && sys::OnTimerThread(slot)) g_offThread += 1;
}

std::atomic<int> g_stepsLeft{0};
std::vector<uint64_t> g_stepTimes;
int CountedStep(int) {
    g_stepTimes.push_back(sys::MonotonicNs());
    return --g_stepsLeft > 0 ? 10 : -1;
}

int StopsItself(int slot) {
    g_ticks += 1;
    sys::StopTimerThread(slot);
    return 10;
}

class ScriptClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetManualClock();
        g_ticks = 0;
        g_offThread = 0;
        g_stepTimes.clear();
        g_testThread = std::this_thread::get_id();
        sys::UseScriptClock(false);
    }
    void TearDown() override {
        sys::EndScriptClock();
        sys::ResetManualClock();
    }
};

TEST_F(ScriptClockTest, CallsAreExactSixtiethsOfASecond) {
    const uint64_t start = sys::MonotonicNs();
    for (int i = 0; i < 59; ++i) sys::StepScriptClock();
    // 59 steps: never a whole number of nanoseconds each, never a drift over many.
    EXPECT_EQ(sys::MonotonicNs() - start, 983'333'333u);
    sys::StepScriptClock();
    EXPECT_EQ(sys::MonotonicNs() - start, sys::kNanosecondsPerSecond);
    EXPECT_EQ(sys::ScriptClockCalls(), 60u);
    for (int i = 0; i < 60 * 59; ++i) sys::StepScriptClock();
    EXPECT_EQ(sys::MonotonicNs() - start, 60 * sys::kNanosecondsPerSecond);
}

TEST_F(ScriptClockTest, APeriodicSlotRunsOnItsOwnThreadAsOftenAsTheClockSays) {
    // The game's clock: 17 ms on calls of 1/60 s, over two runs of the same length.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        g_ticks = 0;
        g_offThread = 0;
        ASSERT_TRUE(sys::StartPeriodicThread(1, 17, CountTick));
        for (int i = 0; i < 600; ++i) sys::StepScriptClock();
        sys::StopTimerThread(1);
        // 10 s of calls: 588 deadlines of 17 ms, every one on the slot's thread.
        EXPECT_EQ(g_ticks.load(), 588);
        EXPECT_EQ(g_offThread.load(), 588);
    }
}

TEST_F(ScriptClockTest, AWorkerSleepsOnTheScriptClockAndEndsWhenItAnswersNegative) {
    g_stepsLeft = 3;
    ASSERT_TRUE(sys::StartWorkerThread(2, CountedStep));
    const uint64_t start = sys::MonotonicNs();
    for (int i = 0; i < 10; ++i) sys::StepScriptClock();
    ASSERT_EQ(g_stepTimes.size(), 3u);
    EXPECT_EQ(g_stepTimes[0], start);
    EXPECT_EQ(g_stepTimes[1], start + 10'000'000);
    EXPECT_EQ(g_stepTimes[2], start + 20'000'000);
    sys::StopTimerThread(2);
}

TEST_F(ScriptClockTest, ASlotThatStopsItselfRunsOnce) {
    ASSERT_TRUE(sys::StartWorkerThread(3, StopsItself));
    for (int i = 0; i < 10; ++i) sys::StepScriptClock();
    EXPECT_EQ(g_ticks.load(), 1);
    // The slot can start again afterwards.
    ASSERT_TRUE(sys::StartPeriodicThread(3, 17, CountTick));
    for (int i = 0; i < 6; ++i) sys::StepScriptClock();
    EXPECT_EQ(g_ticks.load(), 1 + 5);
    sys::StopTimerThread(3);
}

TEST_F(ScriptClockTest, AnotherThreadsSleepLeavesTheClockAlone) {
    const uint64_t start = sys::MonotonicNs();
    std::thread other([] { sys::SleepMs(1); });
    other.join();
    EXPECT_EQ(sys::MonotonicNs(), start);
    // The owner's own sleep moves it.
    sys::SleepMs(5);
    EXPECT_EQ(sys::MonotonicNs(), start + 5'000'000);
}

}  // namespace
