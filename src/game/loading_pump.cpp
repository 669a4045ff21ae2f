#include "game/level_flow.h"
#include "game/render_frame.h"
#include "game/weapons.h"
#include "graphics/frame_pacing.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"
#include "sys/window.h"

namespace {

// An inactive window still loads: wait at most about one frame for a message, then go on.
constexpr int kInactiveWaitMs = 17;

void PlayLoadingTick() {
    const int slot = WeaponSoundTable[kWeaponShotgun].shot;
    if (slot <= 0) return;
    int volume = 0;
    int pan = 0;
    ComputePositionalSound(GetEffectsVolume(), LoadingRunnerX + 150, 300, &volume, &pan);
    SamplePlay(slot, volume, pan, 0);
}

}  // namespace

void (*LoadingQuitCall)() = nullptr;

unsigned char LoadingMessagePump(const char*, int, int) {
    if (LevelLoadPending) {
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
        if (!AppActive) sys::WaitMessage(kInactiveWaitMs);
        if (!BackgroundBusy) FrameTick();
    }
    if (LoadingTickDue) {
        PlayLoadingTick();
        LoadingTickDue = 0;
    }
    // Loads are never aborted from here.
    return 0;
}
