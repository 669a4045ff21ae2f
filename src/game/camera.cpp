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

constexpr int kCameraStep = 16;
constexpr int kTiltStep = 6;

// Level 10 keeps the view on its field until the boss comes, then on the boss's ground
// (tenths of a pixel for the left bound, pixels for the right one).
constexpr int kLevel10LeftBound640 = 16000;
constexpr int kLevel10LeftBound800 = 16300;
constexpr int kLevel10FieldRight640 = 1070;
constexpr int kLevel10FieldRight800 = 965;
constexpr float kLevel10EntryEnd640 = 17550.0f;
constexpr float kLevel10EntryEnd800 = 16550.0f;

constexpr int kAmbientGap = 120;
constexpr int kStreamChannelsStopped[] = {1, 2, 3};

bool At640() {
    return ScreenWidth == 640;
}

int LayersInUse() {
    return std::clamp(LayerCount, 0, kLevelLayerCount);
}

// The layer every limit is measured on; null while no level defines one.
const LevelLayer* Main() {
    if (MainLayer < 0 || MainLayer >= kLevelLayerCount) return nullptr;
    return &LevelLayers[MainLayer];
}

bool FadeRunning() {
    return LevelStartFadeTicks.load() > 0;
}

// Every layer moves by its own factor times `sign`; `halve` is the menu scene's slow step.
void MoveLayersX(int sign, bool halve = false) {
    for (int i = 0; i < LayersInUse(); ++i) {
        LevelLayer& l = LevelLayers[i];
        const int step = halve ? l.factorX / 2 : l.factorX;
        l.scrollX += static_cast<float>(sign) * static_cast<float>(step);
    }
}
// A vertical step when the limit allows it; at the limit the demo camera turns.
void StepOrTurnY(bool allowed, int sign, short turn) {
    if (!allowed) {
        if (DemoActive) CameraMotion.CameraScrollRequest = turn;
        return;
    }
    for (int i = 0; i < LayersInUse(); ++i) {
        LevelLayer& l = LevelLayers[i];
        l.scrollY += static_cast<float>(sign) * static_cast<float>(l.factorY);
    }
    CameraY += sign * kCameraStep;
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
    return Held(SettingsBlock.keyCodes[slot]);
}

void BossArrives() {
    BossPhase.BossPhase10 = BossPhaseArrived;
    BossPhase.BossPhaseTicks = 0;
}

}  // namespace

void ScrollCameraLeft() {
    if (FadeRunning()) return;
    SetMascotMood(3);
    const LevelLayer* main = Main();
    if (!main) return;
    int bound = 0;
    if (LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 != 0 && !DemoActive)
        bound = At640() ? kLevel10LeftBound640 : kLevel10LeftBound800;
    // Script factors are unchecked: the sum runs wide.
    if (static_cast<float>(int64_t{bound} + main->factorX) <= main->scrollX) {
        MoveLayersX(-1);
        CameraX -= kCameraStep;
        if (SpriteHolders.CrosshairTilt > kTiltStep) SpriteHolders.CrosshairTilt -= kTiltStep;
    } else if (DemoActive) {
        CameraMotion.CameraScrollRequest = 2;
    }
}

void ScrollCameraRight() {
    if (FadeRunning()) return;
    const LevelLayer* main = Main();
    if (LevelNumber == kMenuSceneLevel) {
        if (!main) return;
        const int bound = FarBound(main->extentX, ScreenWidth, main->factorX);
        if (static_cast<float>(bound) >= main->scrollX / 10.0f) {
            MoveLayersX(1, true);
            CameraX += kCameraStep / 2;
        }
        return;
    }
    SetMascotMood(4);
    if (!main) return;
    const float scrollBefore = main->scrollX;
    int bound = FarBound(main->extentX, ScreenWidth, main->factorX);
    if (LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 == BossPhaseNone)
        bound = At640() ? kLevel10FieldRight640 : kLevel10FieldRight800;
    const bool entryScroll =
        LevelNumber == kLastCampaignLevel && BossPhase.BossPhase10 == BossPhaseEntry;
    if (static_cast<float>(bound) >= main->scrollX / 10.0f) {
        MoveLayersX(1);
        CameraX += kCameraStep;
        if (SpriteHolders.CrosshairTilt <= 180) SpriteHolders.CrosshairTilt += kTiltStep;
        if (entryScroll && main->scrollX > (At640() ? kLevel10EntryEnd640 : kLevel10EntryEnd800))
            BossArrives();
    } else if (DemoActive) {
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

void ScrollCameraDown() {
    if (FadeRunning()) return;
    const LevelLayer* main = Main();
    if (!main) return;
    const int bound = FarBound(main->extentY, ScreenHeight, main->factorY);
    StepOrTurnY(static_cast<float>(bound) >= main->scrollY / 10.0f, 1, 1);
}

void SteerCrosshair() {
    if (!CameraMotion.EdgeScrollOn && !Held(kKeyLeftShift)) return;
    const bool left = CameraKeyHeld(kKeySlotCameraLeft);
    const bool right = CameraKeyHeld(kKeySlotCameraRight);
    const bool up = CameraKeyHeld(kKeySlotCameraUp);
    const bool down = CameraKeyHeld(kKeySlotCameraDown);
    // The boss's entry scroll has the camera.
    if (BossPhase.BossPhase10 == 2) return;
    if (left || MouseX < kEdgeScrollBandX) {
        ScrollCameraLeft();
        if (MouseX < kEdgeScrollFastBandX) ScrollCameraLeft();
    }
    if (right || MouseX > ScreenWidth - kEdgeScrollBandX) {
        ScrollCameraRight();
        if (MouseX > ScreenWidth - kEdgeScrollFastBandX) ScrollCameraRight();
    }
    if (up || MouseY < kEdgeScrollBandY) ScrollCameraUp();
    if (down || MouseY > ScreenHeight - kEdgeScrollBandY) ScrollCameraDown();
}

void UpdateEarthquake() {
    if (!CameraMotion.QuakeActive) return;
    const int strength = 40 - std::abs(CameraMotion.QuakeTicks - 40);
    const int times = strength > 20 ? 2 : 1;
    void (*shake)() = nullptr;
    switch (GameTick % 12) {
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
    if (CameraMotion.QuakeTicks < 0) CameraMotion.QuakeActive = 0;
}

void PlayAmbientSound() {
    const int count = std::min(BkgSoundCount, kBkgSoundCount);
    if (GameTick <= CameraMotion.AmbientDeadline || count <= 0) return;
    CameraMotion.AmbientDeadline =
        GameTick + kAmbientGap + static_cast<uint64_t>(GameRand() % kAmbientGap);
    const BkgSound& s = BkgSounds[GameRand() % count];
    const LevelLayer* main = Main();
    const float scroll = main ? main->scrollX / 10.0f : 0.0f;
    const int x = static_cast<int>(static_cast<float>(s.x) - scroll);
    ComputePositionalSound(s.volume, x, s.width, nullptr, nullptr);
    SamplePlay(s.sound, PositionalVolume, PositionalPan, 0);
}

void StopAllSounds() {
    SoundsPausedByFreeze = 0;
    for (int n = 0; n < kSampleSlotCount; ++n) SoundStop(kSampleChannel | n);
    // The music channels 5 and 6 play on.
    for (int channel : kStreamChannelsStopped) SoundStop(channel);
    AlarmPlaying = 0;
    DoublePointsActive = 0;
    GameHud::DrainBonus();
}

void ResetCameraMotionState() {
    CameraMotion = CameraMotionState{};
}

void ResetQuake() {
    CameraMotion.QuakeActive = 0;
    CameraMotion.QuakeTicks = 0;
}
