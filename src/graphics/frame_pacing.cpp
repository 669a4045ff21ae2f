#include "graphics/frame_pacing.h"

#include <algorithm>

#include "graphics/display.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sys/timer.h"

PacingState Pacing;
FrameCallbackFn FrameCallback = nullptr;

namespace {

constexpr int kMeasureAttempts = 10;
constexpr int kLateFrameLimit = 150;
constexpr int kTimerModeRate = 60;
// The vertical blank lasts about a twentieth of a refresh; the wait for it polls twice a blank
// at most, which cannot step over it.
constexpr int64_t kBlankFraction = 20;
constexpr int64_t kPollSlicesPerPeriod = 2 * kBlankFraction;
// What one pump of the level loader counts for on the script clock.
constexpr uint64_t kScriptLoadingStepNs = 1'000'000;

// The presented image here has no front buffer to hold locked while measuring.
void NoPrimaryLock() {}

int64_t Now() {
    return static_cast<int64_t>(ReadTsc());
}

uint64_t TicksToNs(int64_t ticks) {
    if (ticks <= 0 || Timers.TscTicksPerSecond <= 0) return 0;
    return static_cast<uint64_t>(ticks) * sys::kNanosecondsPerSecond /
           static_cast<uint64_t>(Timers.TscTicksPerSecond);
}

// A poll of the vertical blank gives up after 100 ms: a display that never reports one must
// not hang start-up.
int64_t PollLimitTicks() {
    return Timers.TscTicksPerSecond / 10;
}

// Polls until the vertical-blank status is `wanted`; false when the display has no status or
// the poll runs past its limit.
bool PollVerticalBlank(int wanted) {
    const int64_t start = Now();
    for (;;) {
        const int status = PacingDisplay.queryVerticalBlank();
        if (status < 0) return false;
        if (status == wanted) return true;
        if (Now() - start > PollLimitTicks()) return false;
        sys::PollPause();
    }
}

// Step 5a's wait: until the vertical blank is in progress, and no longer than the end of
// the current period. The blank is due a little before the period ends (the schedule is
// anchored to where the last one was seen): the wait sleeps until half a blank before that,
// then between polls in slices of half a blank, so the last tenth of every period is not
// spent spinning a core and each wake-up is likely to find the blank.
void WaitForVerticalBlank(int64_t periodEnd, int64_t period) {
    const int64_t slice = period / kPollSlicesPerPeriod, margin = slice;
    for (;;) {
        const int status = PacingDisplay.queryVerticalBlank();
        if (status != 0) return;
        const int64_t left = periodEnd - Now();
        if (left <= 0) return;
        const int64_t sleep = left > margin + slice ? left - margin : std::min(left, slice);
        sys::PollSleep(TicksToNs(sleep));
    }
}

void Present() {
    PacingDisplay.presentFrame(0);
    Pacing.PresentsThisSecond += 1;
}

void PresentInTime() {
    Present();
    if (Pacing.LateFrameCount > 0) Pacing.LateFrameCount -= 1;
}

void RunLogic() {
    if (FrameCallback != nullptr) FrameCallback();
    Pacing.LogicCallsThisSecond += 1;
}

void RestartSchedule() {
    PacingFlags.FrameScheduleTime = 0;
    Pacing.LogicScheduleTime = 0;
    Pacing.LateFrameCount = 0;
}

void UseTimerMode(int hz) {
    Pacing.RefreshRate = hz;
    Pacing.FramePeriodTicks = static_cast<int32_t>(Timers.TscTicksPerSecond / hz);
    Pacing.VsyncWindowTicks = Pacing.FramePeriodTicks;
    Pacing.VsyncLocked = 0;
}

void PaceLoading(int64_t now, int64_t period) {
    if (now - PacingFlags.FrameScheduleTime < period) return;
    PacingFlags.FrameScheduleTime = now;
    // While loading the logic runs whether or not the window is active.
    RunLogic();
    if ((Pacing.LoadingCallCount & 1) != 0) Present();
    Pacing.LoadingCallCount += 1;
}

void PaceVsyncLocked(int64_t now, int64_t period, int64_t window) {
    bool frameTaken = false;
    if (now - PacingFlags.FrameScheduleTime > window) {
        if (now - PacingFlags.FrameScheduleTime < period) {
            WaitForVerticalBlank(PacingFlags.FrameScheduleTime + period, period);
            // Re-anchored to the blank at every present made in time.
            PacingFlags.FrameScheduleTime = Now();
            PresentInTime();
        } else {
            PacingFlags.FrameScheduleTime += period;
            if (now - Pacing.LogicScheduleTime < 2 * period || Pacing.PresentEveryCall != 0) {
                PresentInTime();
            } else {
                Pacing.LateFrameCount += 1;
            }
        }
        frameTaken = true;
    }
    if (now - Pacing.LogicScheduleTime >= period || frameTaken) {
        Pacing.LogicScheduleTime += period;
        if (MainWindow.AppActive != 0) {
            RunLogic();
            if (!frameTaken) Pacing.LateFrameCount += 1;
        }
        if (Pacing.LateFrameCount > kLateFrameLimit) {
            Pacing.VsyncLocked = 0;
            if (Pacing.RefreshRate > 0 && Pacing.RefreshRate < 100) {
                Pacing.FramePeriodTicks =
                    static_cast<int32_t>(Timers.TscTicksPerSecond / Pacing.RefreshRate);
                Pacing.VsyncWindowTicks = Pacing.FramePeriodTicks;
            }
        }
    }
}

void PaceTimerMode(int64_t now, int64_t period) {
    if (now - Pacing.LogicScheduleTime < period) return;
    const int64_t lateness = now - PacingFlags.FrameScheduleTime - period;
    PacingFlags.FrameScheduleTime += period;
    Pacing.LogicScheduleTime = PacingFlags.FrameScheduleTime;
    // A frame half a period late or more skips its present, never its logic call.
    if (lateness < (period >> 1) || Pacing.PresentEveryCall != 0) Present();
    if (MainWindow.AppActive != 0) RunLogic();
}

// A scripted run: one logic call a frame, each presented, each one period on the script clock,
// however long the machine takes for it. The loading screen keeps its own present rule.
void PaceScripted() {
    if (PacingFlags.RefreshMeasurePending != 0) {
        // The blank follows the wall clock, which a scripted run never reads.
        UseTimerMode(kTimerModeRate);
        RestartSchedule();
        PacingFlags.RefreshMeasurePending = 0;
    }
    if (Pacing.LoadingPacing != 0) {
        // The loader pumps between its steps: each step counts as a fixed piece of work, and
        // the loading screen's calls fall due on the script clock as they would on the wall.
        PaceLoading(Now(), Pacing.FramePeriodTicks);
        sys::AdvanceScriptClockNs(kScriptLoadingStepNs);
        return;
    }
    Present();
    // An inactive window only repaints, as in timer mode.
    if (MainWindow.AppActive == 0) return;
    RunLogic();
    sys::StepScriptClock();
}

}  // namespace

namespace {
constexpr PacingDisplayHooks kDisplayHooks{PresentFrame,      TestCooperativeLevel,
                                           HasPrimarySurface, QueryVerticalBlank,
                                           NoPrimaryLock,     NoPrimaryLock};
}

PacingDisplayHooks DefaultPacingDisplayHooks() {
    return kDisplayHooks;
}

PacingDisplayHooks PacingDisplay = kDisplayHooks;

void StopLoadingPacing() {
    Pacing.LoadingPacing = 0;
}

void ResetFramePacing() {
    Pacing = PacingState{};
    PacingFlags = PacingFlagsState{};
}

void LockPrimarySurface() {
    PacingDisplay.lockPrimary();
}
void UnlockPrimarySurface() {
    PacingDisplay.unlockPrimary();
}

void FrameTick() {
    PacingFlags.DisplayBusy = 1;
    if (sys::ScriptClockInUse()) {
        PaceScripted();
        PacingFlags.DisplayBusy = 0;
        return;
    }
    if (PacingFlags.RefreshMeasurePending != 0 && PacingDisplay.testCooperativeLevel() == 0 &&
        PacingDisplay.hasPrimarySurface() != 0) {
        DetectRefreshRate();
        PacingFlags.RefreshMeasurePending = 0;
    }

    // `now` stays local: the logic callback may pump frames through a nested FrameTick.
    const int64_t now = Now();
    const int64_t period = Pacing.FramePeriodTicks;
    const int64_t window = Pacing.VsyncWindowTicks;

    if (now - PacingFlags.FrameScheduleTime > Timers.TscTicksPerSecond ||
        now - Pacing.LogicScheduleTime > Timers.TscTicksPerSecond) {
        // More than a second behind: due at once, with no burst of catch-up calls after.
        const int64_t behind = (Pacing.VsyncLocked != 0 ? window : period) + 1;
        PacingFlags.FrameScheduleTime = now - behind;
        Pacing.LogicScheduleTime = now - behind;
        Pacing.LateFrameCount = 0;
    }

    if (now > Pacing.SecondEndTime) {
        // At least one present a second while the logic runs.
        if (Pacing.LogicCallsThisSecond > 0 && Pacing.PresentsThisSecond == 0)
            PacingDisplay.presentFrame(0);
        Pacing.PresentsThisSecond = 0;
        Pacing.LogicCallsThisSecond = 0;
        Pacing.SecondEndTime = now + Timers.TscTicksPerSecond;
    }

    if (Pacing.LoadingPacing != 0) {
        PaceLoading(now, period);
    } else if (Pacing.VsyncLocked != 0) {
        PaceVsyncLocked(now, period, window);
    } else {
        PaceTimerMode(now, period);
    }
    PacingFlags.DisplayBusy = 0;
}

int64_t FrameTicksUntilDue() {
    if (PacingFlags.RefreshMeasurePending != 0 || sys::ScriptClockInUse()) return 0;
    const int64_t now = Now();
    const int64_t period = Pacing.FramePeriodTicks;
    // The same tests as FrameTick's, as times still to wait.
    const int64_t behind =
        std::max(now - PacingFlags.FrameScheduleTime, now - Pacing.LogicScheduleTime);
    if (behind > Timers.TscTicksPerSecond) return 0;
    int64_t wait;
    if (Pacing.LoadingPacing != 0) {
        wait = period - (now - PacingFlags.FrameScheduleTime);
    } else if (Pacing.VsyncLocked != 0) {
        wait = std::min(Pacing.VsyncWindowTicks + 1 - (now - PacingFlags.FrameScheduleTime),
                        period - (now - Pacing.LogicScheduleTime));
    } else {
        wait = period - (now - Pacing.LogicScheduleTime);
    }
    return std::max<int64_t>(wait, 0);
}

int32_t MeasureRefreshTicks() {
    if (!PollVerticalBlank(0) || !PollVerticalBlank(1)) return 0;
    const uint64_t t1 = ReadTsc();
    if (!PollVerticalBlank(0) || !PollVerticalBlank(1)) return 0;
    const uint64_t t2 = ReadTsc();
    return static_cast<int32_t>(static_cast<uint32_t>(t2 - t1));
}

void DetectRefreshRate() {
    Pacing.RefreshRate = 60;
    LockPrimarySurface();
    bool accepted = false;
    int32_t t = 0;
    for (int attempt = 0; attempt < kMeasureAttempts && !accepted; ++attempt) {
        const int32_t t1 = MeasureRefreshTicks();
        const int32_t t2 = t1 > 0 ? MeasureRefreshTicks() : 0;
        const int32_t t3 = t2 > 0 ? MeasureRefreshTicks() : 0;
        // No vertical blank, a poll that timed out, or an interval that is no interval: the
        // display cannot be measured, and more attempts would only repeat the wait.
        if (t3 <= 0) break;
        t = t3;
        const int64_t r1 = Timers.TscTicksPerSecond / t1;
        const int64_t r2 = Timers.TscTicksPerSecond / t2;
        const int64_t r3 = Timers.TscTicksPerSecond / t3;
        if (r3 != 0 && r1 == r3 && r2 / r3 <= 1 && r1 > 50) {
            Pacing.RefreshRate = static_cast<int>(r3);
            accepted = true;
        }
    }
    UnlockPrimarySurface();

    if (!accepted) {
        UseTimerMode(kTimerModeRate);
        RestartSchedule();
        return;
    }
    if (Pacing.RefreshRate % 5 != 0) Pacing.RefreshRate = (Pacing.RefreshRate + 1) / 5 * 5;
    Pacing.FramePeriodTicks = t;
    Pacing.VsyncWindowTicks = t - t / 10;
    Pacing.VsyncLocked = 1;
    if (Pacing.RefreshRate >= 120 && Pacing.RefreshRate <= 200) {
        // Every second refresh.
        Pacing.RefreshRate /= 2;
        Pacing.FramePeriodTicks = 2 * t;
        Pacing.VsyncWindowTicks = 2 * t - 2 * t / 10;
        if (Pacing.RefreshRate > 75) Pacing.VsyncLocked = 0;
    } else if (Pacing.RefreshRate < 60 || Pacing.RefreshRate > 75) {
        UseTimerMode(kTimerModeRate);
    }
    RestartSchedule();
}

int SetFrameRate(int hz) {
    const int difference = Pacing.RefreshRate - hz;
    if (difference >= -1 && difference <= 1) return 0;
    UseTimerMode(hz);
    RestartSchedule();
    return 1;
}
