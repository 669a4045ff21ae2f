#include "game/loading_pump.h"

#include <algorithm>

#include "game/level_flow.h"
#include "game/render_frame.h"
#include "game/weapons.h"
#include "graphics/frame_pacing.h"
#include "platform/diagnostics.h"
#include "platform/timers.h"
#include "platform/window_proc.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"
#include "sys/timer.h"
#include "sys/window.h"

namespace {

// An inactive window still loads: wait at most about one frame for a message, then go on.
constexpr int kInactiveWaitMs = 17;
// The message wait wakes at least this often to notice a termination request.
constexpr uint64_t kMostWaitMs = 100;

void PlayLoadingTick() {
    const int slot = Weapons.WeaponSoundTable[kWeaponShotgun].shot;
    if (slot <= 0) return;
    int volume = 0;
    int pan = 0;
    ComputePositionalSound(GetEffectsVolume(), LevelFlow.LoadingRunnerX + 150, 300, &volume, &pan);
    SamplePlay(slot, volume, pan, 0);
}

// Loading calls are timed from the last one: a wait rounded up to the millisecond would slow the
// loading screen by a frame in every thirty.
void SleepUntilFrameDue() {
    const int64_t ticks = FrameTicksUntilDue();
    if (ticks <= 0 || Timers.TscTicksPerSecond <= 0) return;
    LoadingIdleWait(static_cast<uint64_t>(ticks) * sys::kNanosecondsPerSecond /
                    static_cast<uint64_t>(Timers.TscTicksPerSecond));
}

}  // namespace

void WaitForMessageOrTime(uint64_t ns) {
    constexpr uint64_t kMs = 1'000'000;
    const uint64_t end = sys::MonotonicNs() + ns;
    // The whole milliseconds on the message queue, so a message ends the wait.
    if (ns >= kMs) sys::WaitMessage(static_cast<int>(std::min<uint64_t>(ns / kMs, kMostWaitMs)));
    const uint64_t now = sys::MonotonicNs();
    // Less than a millisecond left: the wait ran out, and the rest is slept.
    if (now < end && end - now < kMs) sys::PollSleep(end - now);
}

void (*LoadingQuitCall)() = nullptr;
void (*LoadingIdleWait)(uint64_t ns) = WaitForMessageOrTime;

unsigned char LoadingMessagePump(const char*, int, int) {
    if (LevelFlow.LevelLoadPending) {
        // Ctrl+C or SIGTERM during a load ends the game in order, as between loads.
        if (sys::TerminationRequested() && LoadingQuitCall) {
            Trace("termination requested");
            LoadingQuitCall();
            return 0;
        }
        sys::Message m;
        while (sys::PeekMessage(&m)) {
            if (!sys::GetMessage(&m)) {
                if (LoadingQuitCall) LoadingQuitCall();
                break;
            }
            sys::DispatchMessage(m);
        }
        if (!MainWindow.AppActive) sys::WaitMessage(kInactiveWaitMs);
        if (!Rendering.BackgroundBusy) FrameTick();
    }
    if (LevelFlow.LoadingTickDue) {
        PlayLoadingTick();
        LevelFlow.LoadingTickDue = 0;
    }
    // Loads are never aborted from here.
    return 0;
}

void LoadingWaitPump() {
    // An inactive window's pump waits on its own; a busy background runs no frame to wait for.
    if (LevelFlow.LevelLoadPending && MainWindow.AppActive && !Rendering.BackgroundBusy &&
        !sys::ScriptClockInUse())
        SleepUntilFrameDue();
    LoadingMessagePump(nullptr, 0, 0);
}
