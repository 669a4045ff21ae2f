/*
 * Moves the level's layers and the camera position within the level's bounds, and holds the
 * earthquake, the ambient sounds and the stopping of sounds. Player steering, the quake and the
 * boss entry all go through the same four scroll functions, so they share the limits and the wait
 * for the level-start fade. Layer scrolls and factors are in tenths of a pixel, and the main layer
 * decides whether a step is allowed. ScrollCameraRight also ends the boss's entry scroll by
 * setting the arrival phase.
 */
#include "game/camera.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/game_hud.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/level_flow.h"
#include "game/logic_step.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/sprite_holders.h"
#include "game/step_clocks.h"
#include "level/combos.h"
#include "level/level_layers.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"

CameraMotionState CameraMotion;

namespace {

// Pixels CameraX and CameraY move per step, whatever the layers' factors are.
constexpr int kCameraStep = 16;
constexpr int kTiltStep = 6;

// Level 10 keeps the view on its field until the boss comes, then on the boss's ground
// (tenths of a pixel for the left bound, pixels for the right one).
constexpr int kLevel10LeftBound640 = 16000;
constexpr int kLevel10LeftBound800 = 16300;
constexpr int kLevel10FieldRight640 = 1070;
constexpr int kLevel10FieldRight800 = 965;
// Tenths of a pixel, compared with scrollX directly: 17550 is pixel 1755.
constexpr float kLevel10EntryEnd640 = 17550.0f;
constexpr float kLevel10EntryEnd800 = 16550.0f;

constexpr int kAmbientGap = 120;
constexpr int kStreamChannelsStopped[] = {1, 2, 3};

bool At640() {
    return Startup.ScreenWidth == 640;
}

// The level's count is clamped to the table, so the loops over it stay within the array.
int LayersInUse() {
    return std::clamp(LayerTables.LayerCount, 0, kLevelLayerCount);
}

// The layer every limit is measured on; null while no level defines one.
const LevelLayer* Main() {
    if (LayerTables.MainLayer < 0 || LayerTables.MainLayer >= kLevelLayerCount) return nullptr;
    return &LayerTables.LevelLayers[LayerTables.MainLayer];
}

// While this holds, none of the scroll functions moves anything, so the boss's entry scroll waits
// as well.
bool FadeRunning() {
    return SceneEffects.LevelStartFadeTicks.load() > 0;
}

// Every layer moves by its own factor times `sign`; `halve` is the menu scene's slow step.
void MoveLayersX(int sign, bool halve = false) {
    for (int i = 0; i < LayersInUse(); ++i) {
        LevelLayer& l = LayerTables.LevelLayers[i];
        const int step = halve ? l.factorX / 2 : l.factorX;
        l.scrollX += static_cast<float>(sign) * static_cast<float>(step);
    }
}
// A vertical step when the limit allows it; at the limit the demo camera turns.
void StepOrTurnY(bool allowed, int sign, short turn) {
    if (!allowed) {
        if (LevelFlow.DemoActive) CameraMotion.CameraScrollRequest = turn;
        return;
    }
    for (int i = 0; i < LayersInUse(); ++i) {
        LevelLayer& l = LayerTables.LevelLayers[i];
        l.scrollY += static_cast<float>(sign) * static_cast<float>(l.factorY);
    }
    CameraPosition.CameraY += sign * kCameraStep;
}

// The last scroll in pixels that still leaves one step before the far edge.
int FarBound(int extent, int screen, int factor) {
    return extent / 10 - screen - factor / 10;
}

// Keys are read as the logic step reads them.
bool Held(int code) {
    return LogicInput.keyDown(code) != 0;
}
bool CameraKeyHeld(int slot) {
    return Held(Profile.SettingsBlock.keyCodes[slot]);
}

// Zeroes the ticks so that UpdateBossPhases counts the pause from its start.
void BossArrives() {
    BossPhase.BossPhase10 = BossPhaseArrived;
    BossPhase.BossPhaseTicks = 0;
}

}  // namespace

// The mood is set even when the limit then stops the step. A step is allowed only if it ends at or
// beyond the bound: with bound 0 and factor 160, a scroll of 160 may still go to 0, while 159 may
// not.
void ScrollCameraLeft() {
    if (FadeRunning()) return;
    SetMascotMood(3);
    const LevelLayer* main = Main();
    if (!main) return;
    int bound = 0;
    if (Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0 &&
        !LevelFlow.DemoActive)
        bound = At640() ? kLevel10LeftBound640 : kLevel10LeftBound800;
    // Script factors are unchecked: the sum runs wide.
    if (static_cast<float>(int64_t{bound} + main->factorX) <= main->scrollX) {
        MoveLayersX(-1);
        CameraPosition.CameraX -= kCameraStep;
        // Steps down only from above 6, so this never takes the tilt to 0 or below.
        if (SpriteHolders.CrosshairTilt > kTiltStep) SpriteHolders.CrosshairTilt -= kTiltStep;
    } else if (LevelFlow.DemoActive) {
        CameraMotion.CameraScrollRequest = 2;
    }
}

// The menu scene takes its own short path at half speed, without mood, tilt or demo turn.
void ScrollCameraRight() {
    if (FadeRunning()) return;
    const LevelLayer* main = Main();
    if (Play.LevelNumber == kMenuSceneLevel) {
        if (!main) return;
        const int bound = FarBound(main->extentX, Startup.ScreenWidth, main->factorX);
        if (static_cast<float>(bound) >= main->scrollX / 10.0f) {
            MoveLayersX(1, true);
            CameraPosition.CameraX += kCameraStep / 2;
        }
        return;
    }
    SetMascotMood(4);
    if (!main) return;
    // Kept to see whether this call moved the main layer at all.
    const float scrollBefore = main->scrollX;
    int bound = FarBound(main->extentX, Startup.ScreenWidth, main->factorX);
    if (Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 == BossPhaseNone)
        bound = At640() ? kLevel10FieldRight640 : kLevel10FieldRight800;
    // Taken before the step, because BossArrives changes the phase further down.
    const bool entryScroll =
        Play.LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 == BossPhaseEntry;
    if (static_cast<float>(bound) >= main->scrollX / 10.0f) {
        MoveLayersX(1);
        CameraPosition.CameraX += kCameraStep;
        // The last step starts at 180 at most, so the tilt stops at 186 or lower.
        if (SpriteHolders.CrosshairTilt <= 180) SpriteHolders.CrosshairTilt += kTiltStep;
        // The pointer leads into the layer table, so scrollX already holds the value after
        // MoveLayersX.
        if (entryScroll && main->scrollX > (At640() ? kLevel10EntryEnd640 : kLevel10EntryEnd800))
            BossArrives();
    } else if (LevelFlow.DemoActive) {
        CameraMotion.CameraScrollRequest = 1;
    }
    // A main layer that stops the camera short of the boss would leave the world frozen.
    if (entryScroll && BossPhase.BossPhase10 == BossPhaseEntry && main->scrollX == scrollBefore)
        BossArrives();
}

void ScrollCameraUp() {
    if (FadeRunning()) return;
    const LevelLayer* main = Main();
    if (main) StepOrTurnY(static_cast<float>(main->factorY) <= main->scrollY, -1, 2);
}

// Limits work as in ScrollCameraRight, with the vertical extent and factor and the screen height.
void ScrollCameraDown() {
    if (FadeRunning()) return;
    const LevelLayer* main = Main();
    if (!main) return;
    const int bound = FarBound(main->extentY, Startup.ScreenHeight, main->factorY);
    StepOrTurnY(static_cast<float>(bound) >= main->scrollY / 10.0f, 1, 1);
}

// The first test covers the camera keys too: without edge scrolling they work only while left
// shift is held.
void SteerCrosshair() {
    if (!CameraMotion.EdgeScrollOn && !Held(kKeyLeftShift)) return;
    const bool left = CameraKeyHeld(kKeySlotCameraLeft);
    const bool right = CameraKeyHeld(kKeySlotCameraRight);
    const bool up = CameraKeyHeld(kKeySlotCameraUp);
    const bool down = CameraKeyHeld(kKeySlotCameraDown);
    // The boss's entry scroll has the camera.
    if (BossPhase.BossPhase10 == 2) return;
    if (left || MainWindow.MouseX < kEdgeScrollBandX) {
        ScrollCameraLeft();
        // A second step near the very edge doubles the speed; it also comes when a key started the
        // scroll. Vertical scrolling has no fast band.
        if (MainWindow.MouseX < kEdgeScrollFastBandX) ScrollCameraLeft();
    }
    if (right || MainWindow.MouseX > Startup.ScreenWidth - kEdgeScrollBandX) {
        ScrollCameraRight();
        if (MainWindow.MouseX > Startup.ScreenWidth - kEdgeScrollFastBandX) ScrollCameraRight();
    }
    if (up || MainWindow.MouseY < kEdgeScrollBandY) ScrollCameraUp();
    if (down || MainWindow.MouseY > Startup.ScreenHeight - kEdgeScrollBandY) ScrollCameraDown();
}

// Shakes right, left, down and up, three ticks apart in a cycle of twelve. Since the scroll
// functions do the moving, a shake at a limit does nothing.
void UpdateEarthquake() {
    if (!CameraMotion.QuakeActive) return;
    // The strength peaks at 40 when 40 ticks are left. With 59 left it is 21 and the shake is
    // double; with 60 left it is 20 and single, so ticks 59 to 21 shake twice.
    const int strength = 40 - std::abs(CameraMotion.QuakeTicks - 40);
    const int times = strength > 20 ? 2 : 1;
    void (*shake)() = nullptr;
    switch (StepClocks.GameTick % 12) {
        case 0:
            shake = ScrollCameraRight;
            break;
        case 3:
            shake = ScrollCameraLeft;
            break;
        case 6:
            shake = ScrollCameraDown;
            break;
        case 9:
            shake = ScrollCameraUp;
            break;
        default:
            break;
    }
    if (shake)
        for (int k = 0; k < times; ++k) shake();
    CameraMotion.QuakeTicks -= 1;
    // The quake ends below zero, so the tick that starts at 0 still counts.
    if (CameraMotion.QuakeTicks < 0) CameraMotion.QuakeActive = 0;
}

// Plays one random background sound of the level whenever the deadline has passed.
void PlayAmbientSound() {
    const int count = std::min(ComboTables.BkgSoundCount, kBkgSoundCount);
    if (StepClocks.GameTick <= CameraMotion.AmbientDeadline || count <= 0) return;
    // At tick 1000 with a remainder of 45 the deadline is 1165, and the next sound can come at
    // tick 1166.
    CameraMotion.AmbientDeadline =
        StepClocks.GameTick + kAmbientGap + static_cast<uint64_t>(GameRand() % kAmbientGap);
    const BkgSound& s = ComboTables.BkgSounds[GameRand() % count];
    const LevelLayer* main = Main();
    const float scroll = main ? main->scrollX / 10.0f : 0.0f;
    // The sound's place in the level minus the scroll in pixels gives its place on the screen;
    // without a main layer the scroll counts as 0.
    const int x = static_cast<int>(static_cast<float>(s.x) - scroll);
    // Leaves its volume and pan in PositionalSound, which the next line reads, so nothing may
    // compute another sound in between.
    ComputePositionalSound(s.volume, x, s.width, nullptr, nullptr);
    SamplePlay(s.sound, PositionalSound.PositionalVolume, PositionalSound.PositionalPan, 0);
}

// More than silence: a running alarm, double points and the bonus end here too, so a caller in
// mid-play cuts them short.
void StopAllSounds() {
    LogicStep.SoundsPausedByFreeze = 0;
    for (int n = 0; n < kSampleSlotCount; ++n) SoundStop(kSampleChannel | n);
    // The music channels 5 and 6 play on.
    for (int channel : kStreamChannelsStopped) SoundStop(channel);
    Combos.AlarmPlaying = 0;
    Scoring.DoublePointsActive = 0;
    GameHud::DrainBonus();
}

void ResetCameraMotionState() {
    CameraMotion = CameraMotionState{};
}

// Leaves the other camera motion fields alone, unlike ResetCameraMotionState.
void ResetQuake() {
    CameraMotion.QuakeActive = 0;
    CameraMotion.QuakeTicks = 0;
}
