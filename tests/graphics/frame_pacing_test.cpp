// Frame pacing on the manual clock, against a fake display with a vertical blank of its own.
#include "graphics/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sys/timer.h"
#include "sys/timer_manual.h"

namespace {

constexpr int64_t kSecond = 1'000'000'000;  // the manual counter runs at 1 GHz: ticks = ns
constexpr int64_t kMs = 1'000'000;
constexpr int32_t kSixtieth = kSecond / 60;

struct PresentRecord {
    int64_t time;
    int inBlank;
};

struct FakeDisplay {
    std::vector<int64_t> intervals;  // between blank starts, cycled; empty: no vertical blank
    int64_t origin = 0;              // a blank starts here
    int64_t blank = 500'000;
    int stuck = -1;  // 0 or 1: the status never changes
    int cooperative = 0;
    int primary = 1;
    std::vector<PresentRecord> presents;
    std::vector<int64_t> logicCalls;
    int64_t logicCost = 0;  // time each logic call takes
} g_display;

int64_t Now() {
    return static_cast<int64_t>(sys::MonotonicNs());
}

int FakeVerticalBlank() {
    if (g_display.stuck >= 0) return g_display.stuck;
    if (g_display.intervals.empty()) return -1;
    int64_t cycle = 0;
    for (int64_t i : g_display.intervals) cycle += i;
    int64_t pos = (Now() - g_display.origin) % cycle;
    for (int64_t i : g_display.intervals) {
        if (pos < i) return pos < std::min(g_display.blank, i / 10) ? 1 : 0;
        pos -= i;
    }
    return 0;
}

int FakePresent(int) {
    g_display.presents.push_back({Now(), FakeVerticalBlank()});
    PacingFlags.DisplayBusy = 0;  // as the display does after its present
    return 0;
}
int FakeCooperative() {
    return g_display.cooperative;
}
int FakePrimary() {
    return g_display.primary;
}
void FakeLock() {}

void CountingLogic() {
    g_display.logicCalls.push_back(Now());
    if (g_display.logicCost > 0)
        sys::AdvanceManualClock(static_cast<uint64_t>(g_display.logicCost));
}

// A display refreshing at `hz`, its interval on the manual clock's poll grid.
int64_t IntervalFor(double hz) {
    const int64_t step = static_cast<int64_t>(sys::kManualPollStepNs);
    return std::llround(1e9 / hz / static_cast<double>(step)) * step;
}

class FramePacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetManualClock();
        Timers.TscTicksPerSecond = kSecond;
        ResetFramePacing();
        g_display = FakeDisplay{};
        g_display.origin = Now() + 3 * kMs;
        PacingDisplay = {FakePresent,       FakeCooperative, FakePrimary,
                         FakeVerticalBlank, FakeLock,        FakeLock};
        FrameCallback = CountingLogic;
        MainWindow.AppActive = 1;
    }
    void TearDown() override {
        PacingDisplay = DefaultPacingDisplayHooks();
        FrameCallback = nullptr;
        ResetWindowProcState();
        ResetFramePacing();
        sys::ResetManualClock();
    }
    void Display(double hz) { g_display.intervals = {IntervalFor(hz)}; }
    // The main loop while idle: FrameTick, a little time, again.
    void RunFor(int64_t duration, int64_t step = 100'000) {
        const int64_t end = Now() + duration;
        while (Now() < end) {
            FrameTick();
            sys::AdvanceManualClock(static_cast<uint64_t>(step));
        }
    }
    void ClearCounts() {
        g_display.presents.clear();
        g_display.logicCalls.clear();
    }
};

TEST_F(FramePacingTest, MeasuredRatesChooseTheMode) {
    enum Period { Measured, Doubled, Sixtieth };
    struct Case {
        double hz;  // the display's true rate; it measures as the integer below
        int rate;
        int locked;
        Period period;
    };
    const Case cases[] = {
        {59.5, 60, 1, Measured},  {60.5, 60, 1, Measured},  {63.5, 60, 1, Measured},
        {64.5, 65, 1, Measured},  {72.5, 70, 1, Measured},  {75.5, 75, 1, Measured},
        {76.5, 75, 1, Measured},  {85.5, 60, 0, Sixtieth},  {100.5, 60, 0, Sixtieth},
        {50.5, 60, 0, Sixtieth},  {51.5, 60, 0, Sixtieth},  {120.5, 60, 1, Doubled},
        {144.5, 72, 1, Doubled},  {150.5, 75, 1, Doubled},  {160.5, 80, 0, Doubled},
        {200.5, 100, 0, Doubled}, {240.5, 60, 0, Sixtieth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        Display(c.hz);
        PacingFlags.FrameScheduleTime = Pacing.LogicScheduleTime = 123;
        Pacing.LateFrameCount = 7;
        DetectRefreshRate();
        const int64_t t = g_display.intervals[0];
        EXPECT_EQ(Pacing.RefreshRate, c.rate);
        EXPECT_EQ(Pacing.VsyncLocked, c.locked);
        switch (c.period) {
            case Measured:
                EXPECT_EQ(Pacing.FramePeriodTicks, t);
                EXPECT_EQ(Pacing.VsyncWindowTicks, t - t / 10);
                break;
            case Doubled:
                EXPECT_EQ(Pacing.FramePeriodTicks, 2 * t);
                EXPECT_EQ(Pacing.VsyncWindowTicks, 2 * t - 2 * t / 10);
                break;
            case Sixtieth:
                EXPECT_EQ(Pacing.FramePeriodTicks, kSixtieth);
                EXPECT_EQ(Pacing.VsyncWindowTicks, kSixtieth);
                break;
        }
        EXPECT_EQ(PacingFlags.FrameScheduleTime, 0);
        EXPECT_EQ(Pacing.LogicScheduleTime, 0);
        EXPECT_EQ(Pacing.LateFrameCount, 0);
    }
}

TEST_F(FramePacingTest, WithoutAUsableVerticalBlankTimerModeAt60) {
    struct Case {
        const char* what;
        std::vector<int64_t> intervals;
        int stuck;
        int64_t maxSpent;
    };
    const Case cases[] = {
        {"no vertical blank", {}, -1, 0},
        {"never in blank", {IntervalFor(60)}, 0, 110 * kMs},
        {"always in blank", {IntervalFor(60)}, 1, 110 * kMs},
        // Three different intervals in turn: r1 never equals r3.
        {"never settles", {IntervalFor(60), IntervalFor(66), IntervalFor(72)}, -1, 2 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_display.intervals = c.intervals;
        g_display.stuck = c.stuck;
        Pacing.VsyncLocked = 1;
        Pacing.FramePeriodTicks = 5;
        const int64_t before = Now();
        DetectRefreshRate();
        EXPECT_LE(Now() - before, c.maxSpent);
        EXPECT_EQ(Pacing.RefreshRate, 60);
        EXPECT_EQ(Pacing.VsyncLocked, 0);
        EXPECT_EQ(Pacing.FramePeriodTicks, kSixtieth);
        EXPECT_EQ(Pacing.VsyncWindowTicks, kSixtieth);
    }
    // MeasureRefreshTicks answers 0 rather than a made-up interval.
    g_display.intervals.clear();
    g_display.stuck = -1;
    EXPECT_EQ(MeasureRefreshTicks(), 0);
}

TEST_F(FramePacingTest, LockedPacingPresentsInTheBlankSixtyTimesASecond) {
    Display(60.0);
    DetectRefreshRate();
    ASSERT_EQ(Pacing.VsyncLocked, 1);
    RunFor(kSecond / 2);
    ClearCounts();
    RunFor(kSecond);
    EXPECT_NEAR(g_display.presents.size(), 60, 1);
    EXPECT_NEAR(g_display.logicCalls.size(), 60, 1);
    for (const PresentRecord& p : g_display.presents) EXPECT_EQ(p.inBlank, 1);
    EXPECT_EQ(Pacing.LateFrameCount, 0);
    EXPECT_EQ(Pacing.VsyncLocked, 1);

    // A display that stops reporting the blank: each wait ends with its period.
    g_display.stuck = 0;
    ClearCounts();
    RunFor(kSecond);
    EXPECT_NEAR(g_display.presents.size(), 60, 1);
    EXPECT_NEAR(g_display.logicCalls.size(), 60, 1);
}

TEST_F(FramePacingTest, TimerModeRunsAtItsRateAndAnInactiveWindowRunsNoLogic) {
    for (int active : {1, 0}) {
        SCOPED_TRACE(active);
        ASSERT_EQ(SetFrameRate(60), 1);
        MainWindow.AppActive = active;
        RunFor(kSecond / 2);
        ClearCounts();
        RunFor(kSecond);
        EXPECT_NEAR(g_display.presents.size(), 60, 1);
        EXPECT_NEAR(g_display.logicCalls.size(), active ? 60 : 0, 1);
        Pacing.RefreshRate = 0;
    }
}

TEST_F(FramePacingTest, AGapOfMoreThanASecondRestartsTheScheduleWithoutABurst) {
    for (int locked : {0, 1}) {
        SCOPED_TRACE(locked);
        if (locked) {
            Display(60.0);
            DetectRefreshRate();
        } else {
            SetFrameRate(60);
        }
        ASSERT_EQ(Pacing.VsyncLocked, locked);
        RunFor(kSecond / 4);
        Pacing.LateFrameCount = 9;
        sys::AdvanceManualClock(2 * kSecond);  // a long load, or the window was away
        ClearCounts();
        FrameTick();
        EXPECT_EQ(g_display.logicCalls.size(), 1u);
        EXPECT_EQ(g_display.presents.size(), 1u);
        EXPECT_EQ(Pacing.LateFrameCount, 0);
        FrameTick();
        FrameTick();
        EXPECT_EQ(g_display.logicCalls.size(), 1u);
        Pacing.RefreshRate = 0;
        g_display.intervals.clear();
    }
}

TEST_F(FramePacingTest, TimerModeCatchesUpAShortStallOneCallAtATimeWithoutPresents) {
    SetFrameRate(60);
    RunFor(kSecond / 4);
    sys::AdvanceManualClock(500 * kMs);
    ClearCounts();
    // No time passes between these calls: each makes at most one logic call.
    int calls = 0;
    for (size_t before = 0;; before = g_display.logicCalls.size()) {
        FrameTick();
        if (g_display.logicCalls.size() == before) break;
        ASSERT_EQ(g_display.logicCalls.size(), before + 1);
        ++calls;
    }
    EXPECT_NEAR(calls, 30, 1);
    EXPECT_LE(g_display.presents.size(), 1u);  // only the frame that is nearly on time
}

TEST_F(FramePacingTest, AnAccountingSecondWithLogicButNoPresentForcesOne) {
    struct Case {
        int logicCalls;
        int presents;
        size_t forced;
    };
    const Case cases[] = {{5, 0, 1}, {0, 0, 0}, {5, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logicCalls * 10 + c.presents);
        SetFrameRate(60);
        RunFor(kSecond / 10);
        ClearCounts();
        const int64_t now = Now();
        PacingFlags.FrameScheduleTime = Pacing.LogicScheduleTime = now;  // nothing due
        Pacing.SecondEndTime = now - 1;
        Pacing.LogicCallsThisSecond = c.logicCalls;
        Pacing.PresentsThisSecond = c.presents;
        FrameTick();
        EXPECT_EQ(g_display.presents.size(), c.forced);
        EXPECT_TRUE(g_display.logicCalls.empty());
        EXPECT_EQ(Pacing.LogicCallsThisSecond + Pacing.PresentsThisSecond, 0);
        EXPECT_EQ(Pacing.SecondEndTime, now + kSecond);
        Pacing.RefreshRate = 0;
    }
}

TEST_F(FramePacingTest, LogicTooSlowForEveryFrameStillPresentsEveryAccountingSecond) {
    SetFrameRate(60);
    g_display.logicCost = 2 * kSixtieth;  // every frame after the first is late
    const int64_t start = Now();
    RunFor(4 * kSecond + kSecond / 2);
    EXPECT_NEAR(g_display.logicCalls.size(), 135, 2);  // a late frame never skips its logic
    ASSERT_GE(g_display.presents.size(), 3u);
    // A present at the start of one second and the forced one at the end of the next.
    int64_t longestGap = g_display.presents.front().time - start;
    for (size_t i = 1; i < g_display.presents.size(); ++i) {
        longestGap =
            std::max(longestGap, g_display.presents[i].time - g_display.presents[i - 1].time);
    }
    EXPECT_LE(longestGap, 2 * kSecond + 2 * g_display.logicCost);
}

TEST_F(FramePacingTest, MoreThan150LateFramesLeaveLockedPacing) {
    struct Case {
        int late;
        int active;
        int lockedAfter;
    };
    const Case cases[] = {{150, 1, 0}, {149, 1, 1}, {150, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.late);
        Display(75.5);
        DetectRefreshRate();
        ASSERT_EQ(Pacing.RefreshRate, 75);
        const int32_t measured = Pacing.FramePeriodTicks;
        RunFor(kSecond / 10);
        // A logic call falls due while the present is not: a logic call without a frame.
        const int64_t now = Now();
        PacingFlags.FrameScheduleTime = now;
        Pacing.LogicScheduleTime = now - measured;
        Pacing.SecondEndTime = now + kSecond;
        Pacing.LateFrameCount = c.late;
        MainWindow.AppActive = c.active;
        FrameTick();
        EXPECT_EQ(Pacing.VsyncLocked, c.lockedAfter);
        EXPECT_EQ(Pacing.FramePeriodTicks, c.lockedAfter ? measured : kSecond / 75);
        EXPECT_EQ(Pacing.RefreshRate, 75);
        MainWindow.AppActive = 1;
    }
}

TEST_F(FramePacingTest, SlowLogicEventuallyLeavesLockedPacingForTimerModeAtTheSameRate) {
    Display(75.5);
    DetectRefreshRate();
    ASSERT_EQ(Pacing.VsyncLocked, 1);
    g_display.logicCost = Pacing.FramePeriodTicks * 6 / 5;
    RunFor(4 * kSecond);
    EXPECT_EQ(Pacing.VsyncLocked, 0);
    EXPECT_EQ(Pacing.RefreshRate, 75);
    EXPECT_EQ(Pacing.FramePeriodTicks, kSecond / 75);
}

TEST_F(FramePacingTest, LoadingPacingRunsLogicEveryPeriodAndPresentsEverySecondCall) {
    SetFrameRate(60);
    Pacing.LoadingPacing = 1;
    MainWindow.AppActive = 0;  // loading runs whether or not the window is active
    RunFor(kSecond);
    EXPECT_NEAR(g_display.logicCalls.size(), 60, 1);
    EXPECT_NEAR(g_display.presents.size(), 30, 1);
    ASSERT_GE(g_display.logicCalls.size(), 2u);
    // The very first loading call does not present, the second does.
    EXPECT_EQ(g_display.presents.front().time, g_display.logicCalls[1]);
    // The alternation goes on across loadings.
    const int count = Pacing.LoadingCallCount;
    Pacing.LoadingPacing = 0;
    RunFor(kSecond / 10);
    Pacing.LoadingPacing = 1;
    ClearCounts();
    RunFor(kSecond / 10);
    EXPECT_EQ(Pacing.LoadingCallCount - count, static_cast<int>(g_display.logicCalls.size()));
    EXPECT_EQ(g_display.presents.size(), (g_display.logicCalls.size() + (count & 1)) / 2);
}

TEST_F(FramePacingTest, SetFrameRateForcesTimerModeUnlessWithin1Hz) {
    struct Case {
        int rate;
        int hz;
        int answer;
    };
    const Case cases[] = {{60, 60, 0}, {61, 60, 0}, {59, 60, 0}, {62, 60, 1},
                          {75, 60, 1}, {0, 60, 1},  {60, 75, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate * 1000 + c.hz);
        Pacing.RefreshRate = c.rate;
        Pacing.VsyncLocked = 1;
        Pacing.FramePeriodTicks = Pacing.VsyncWindowTicks = 77;
        PacingFlags.FrameScheduleTime = Pacing.LogicScheduleTime = 5;
        Pacing.LateFrameCount = 3;
        EXPECT_EQ(SetFrameRate(c.hz), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(Pacing.VsyncLocked, 1);
            EXPECT_EQ(Pacing.FramePeriodTicks, 77);
            EXPECT_EQ(Pacing.RefreshRate, c.rate);
        } else {
            EXPECT_EQ(Pacing.VsyncLocked, 0);
            EXPECT_EQ(Pacing.RefreshRate, c.hz);
            EXPECT_EQ(Pacing.FramePeriodTicks, kSecond / c.hz);
            EXPECT_EQ(Pacing.VsyncWindowTicks, kSecond / c.hz);
            EXPECT_EQ(PacingFlags.FrameScheduleTime, 0);
            EXPECT_EQ(Pacing.LateFrameCount, 0);
        }
    }
}

TEST_F(FramePacingTest, APendingMeasurementWaitsForTheDisplay) {
    Display(72.5);
    SetFrameRate(60);
    PacingFlags.RefreshMeasurePending = 1;
    g_display.cooperative = -1;
    FrameTick();
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
    g_display.cooperative = 0;
    g_display.primary = 0;
    FrameTick();
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 1);
    EXPECT_EQ(Pacing.VsyncLocked, 0);
    g_display.primary = 1;
    FrameTick();
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 0);
    EXPECT_EQ(Pacing.RefreshRate, 70);
    EXPECT_EQ(Pacing.VsyncLocked, 1);
    EXPECT_EQ(PacingFlags.DisplayBusy, 0);
}

// The main loop sleeps FrameTicksUntilDue while nothing is due: a tick earlier FrameTick must
// still do nothing, and at that time it must act.
TEST_F(FramePacingTest, TheTimeUntilDueEndsWhereFrameTickActs) {
    for (const char* mode : {"locked", "timer", "loading"}) {
        SCOPED_TRACE(mode);
        ResetFramePacing();
        Display(60.0);
        if (mode[0] == 'l' && mode[1] == 'o' && mode[2] == 'c') {
            DetectRefreshRate();
            ASSERT_EQ(Pacing.VsyncLocked, 1);
        } else {
            ASSERT_EQ(SetFrameRate(60), 1);
        }
        Pacing.LoadingPacing = mode[2] == 'a' ? 1 : 0;
        RunFor(kSecond / 4);
        for (int k = 0; k < 20; ++k) {
            const size_t before = g_display.presents.size() + g_display.logicCalls.size();
            const int64_t wait = FrameTicksUntilDue();
            if (wait == 0) {
                FrameTick();
                continue;
            }
            ASSERT_LE(wait, kSixtieth);
            sys::AdvanceManualClock(static_cast<uint64_t>(wait - 1));
            FrameTick();
            ASSERT_EQ(g_display.presents.size() + g_display.logicCalls.size(), before) << k;
            sys::AdvanceManualClock(1);
            FrameTick();
            ASSERT_GT(g_display.presents.size() + g_display.logicCalls.size(), before) << k;
        }
    }
    // A measurement asked for, or a schedule more than a second behind: due at once.
    PacingFlags.RefreshMeasurePending = 1;
    EXPECT_EQ(FrameTicksUntilDue(), 0);
    PacingFlags.RefreshMeasurePending = 0;
    PacingFlags.FrameScheduleTime = Now() - 2 * kSecond;
    EXPECT_EQ(FrameTicksUntilDue(), 0);
}

// The loading pump calls FrameTick from inside the logic call.
int g_nested = 0;
void LogicThatPumpsFrames() {
    g_display.logicCalls.push_back(Now());
    if (g_nested++ > 0) return;
    Pacing.LoadingPacing = 1;
    for (int i = 0; i < 4; ++i) {
        sys::AdvanceManualClock(kSixtieth);
        FrameTick();
    }
}

TEST_F(FramePacingTest, FrameTickCanBeEnteredFromTheLogicCall) {
    SetFrameRate(60);
    g_nested = 0;
    FrameCallback = LogicThatPumpsFrames;
    RunFor(kSecond / 10);
    EXPECT_EQ(PacingFlags.DisplayBusy, 0);
    EXPECT_EQ(Pacing.LoadingPacing, 1);
    EXPECT_GE(Pacing.LoadingCallCount, 4);
    EXPECT_EQ(Pacing.LogicCallsThisSecond, static_cast<int>(g_display.logicCalls.size()));
}

}  // namespace

// A scripted run: every FrameTick one present and one logic call, each a sixtieth of a second
// on the script clock however slow the call, and no blank measured; the loader's pumps count a
// millisecond each, so loading calls fall due every 17 pumps.
TEST_F(FramePacingTest, OnTheScriptClockEachTickIsOneCallOfASixtieth) {
    Display(60.0);
    PacingFlags.RefreshMeasurePending = 1;
    sys::UseScriptClock(false);
    g_display.logicCost = 40 * kMs;  // a machine far too slow for real time
    const int64_t start = Now();
    for (int i = 0; i < 120; ++i) FrameTick();
    EXPECT_EQ(g_display.logicCalls.size(), 120u);
    EXPECT_EQ(g_display.presents.size(), 120u);
    EXPECT_EQ(PacingFlags.RefreshMeasurePending, 0);
    EXPECT_EQ(Pacing.RefreshRate, 60);
    // The calls' own time counts too: two seconds of steps and 120 calls of 40 ms.
    EXPECT_EQ(Now() - start, 2 * kSecond + 120 * 40 * kMs);
    EXPECT_EQ(FrameTicksUntilDue(), 0);

    ClearCounts();
    g_display.logicCost = 0;
    Pacing.LoadingPacing = 1;
    for (int i = 0; i < 170; ++i) FrameTick();
    EXPECT_EQ(g_display.logicCalls.size(), 10u);
    EXPECT_EQ(g_display.presents.size(), 5u);
    Pacing.LoadingPacing = 0;
    sys::EndScriptClock();
}
