/*
 * Runs the elements whose sprites serve as crosshair, gun, snow, smoke and interface.
 * RegisterSpriteHolderHandlers enters one function per ACTION state in ElementStateHandlers. The
 * two sight handlers place their sprites at the mouse on each run, and the crosshair leans with
 * the mouse through the tilt kept in SpriteHolders. The other three record or adjust a sprite once
 * and are then held off by a flag. MakeCrosshairFrames must have built the frame sets first, or
 * SightState finds no image and leaves the sprite as it was.
 */
#include "game/sprite_holders.h"

#include <vector>

#include "game/element_update.h"
#include "game/gameplay_assets.h"
#include "game/level_start.h"
#include "game/render_frame.h"
#include "game/scene_effects.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_objects.h"
#include "level/level_resources.h"
#include "platform/window_proc.h"

SpriteHoldersState SpriteHolders;

// Frame 0 stands upright at index 9 and frame 6 leans furthest at both ends. The right half
// repeats the left because SightState mirrors the picture, so seven drawings cover both
// directions.
const std::array<int, 19> kCrosshairTiltFrames = {6, 6, 6, 6, 5, 4, 3, 2, 1, 0,
                                                  1, 2, 3, 4, 5, 6, 6, 6, 6};

namespace {

// Loaded frame files as frames the sprites can take; a file that is not a frame gives none.
struct FrameSet {
    // The set owns its frames through plain pointers, so it must not be copied: both copies would
    // free the same frames.
    ~FrameSet() { Clear(); }
    void Clear() {
        for (SpriteFrame* f : frames) FreeSpriteFrame(f);
        frames.clear();
    }
    void Make(const FrameBuffers& files) {
        Clear();
        for (const std::vector<uint8_t>& file : files) {
            // A refused file still takes its place as a null entry, so the frames after it keep
            // their indices.
            const bool ok = !file.empty() && CheckSpriteFrame(file.data(), file.size()) == 0;
            frames.push_back(ok ? CreateSpriteFrame(file.data(), static_cast<uint32_t>(file.size()))
                                : nullptr);
        }
    }
    SpriteFrame* At(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= frames.size()) return nullptr;
        return frames[index];
    }
    std::vector<SpriteFrame*> frames;
};

// The crosshair frames of weapons 1..6, and the flamer's moving flame.
std::array<FrameSet, 7> CrosshairSets;
FrameSet FlameSet;

// MakeCrosshairFrames dereferences the answer unchecked, so each weapon number from pistol to
// flamer needs a case here.
const FrameBuffers* CrosshairFilesOf(int weapon) {
    switch (weapon) {
        case kWeaponPistol:
            return &GameplayAssets.CrosshairFrames;
        case kWeaponShotgun:
            return &GameplayAssets.GunFrames[0];
        case kWeaponSubMachineGun:
            return &GameplayAssets.GunFrames[1];
        case kWeaponLaser:
            return &GameplayAssets.GunFrames[2];
        case kWeaponMinigun:
            return &GameplayAssets.GunFrames[3];
        case kWeaponFlamer:
            return &GameplayAssets.GunFrames[4];
        default:
            return nullptr;
    }
}

SpriteFrame* CrosshairFrame(int weapon, int index) {
    if (weapon < 0 || weapon >= static_cast<int>(CrosshairSets.size())) return nullptr;
    return CrosshairSets[weapon].At(index);
}

// A moving mouse pushes the tilt 6 per call towards its side; at rest it returns by 3 and snaps to
// upright within 85..95. From 84 it goes to 87, then 90. The limits are tested before the step, so
// the tilt can reach 25 on the left and 162 on the right.
void UpdateTilt() {
    if (MainWindow.MouseX < SpriteHolders.LastCrosshairX && SpriteHolders.CrosshairTilt > 30) {
        SpriteHolders.CrosshairTilt -= 6;
    } else if (MainWindow.MouseX > SpriteHolders.LastCrosshairX &&
               SpriteHolders.CrosshairTilt < 157) {
        SpriteHolders.CrosshairTilt += 6;
    } else if (SpriteHolders.CrosshairTilt < 85) {
        SpriteHolders.CrosshairTilt += 3;
    } else if (SpriteHolders.CrosshairTilt > 95) {
        SpriteHolders.CrosshairTilt -= 3;
    } else {
        SpriteHolders.CrosshairTilt = kCrosshairTiltUpright;
    }
    SpriteHolders.LastCrosshairX = MainWindow.MouseX;
}

void SnowState(int element) {
    // The first element to get here supplies the snow sprite; later ones are ignored while the
    // flag is set.
    if (Rendering.SnowOnScene) return;
    const Element& e = ElementRecord(element);
    Rendering.SnowOnScene = 1;
    SceneEffects.SnowSpriteSlot = e.spriteIndex;
    // -1 stands for no frame and remains if the actor is out of range or has no fly frames.
    SceneEffects.SnowSpriteFrame = -1;
    if (e.actorIndex >= 0 && e.actorIndex < kActorDefCount) {
        const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
        if (a.FlyFrameCount > 0) SceneEffects.SnowSpriteFrame = a.FlyFrames[0];
    }
}

void BurnSmokeState(int element) {
    if (SceneEffects.SmokeSpriteSet) return;
    Element& e = ElementRecord(element);
    SceneEffects.SmokeSpriteSet = 1;
    SceneEffects.SmokeSpriteSlot = e.spriteIndex;
    SceneEffects.SmokeFrame = -1;
    if (e.actorIndex >= 0 && e.actorIndex < kActorDefCount) {
        const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
        if (a.FlyFrameCount > 0) SceneEffects.SmokeFrame = a.FlyFrames[0];
    }
    // Unlike the snow element, this one is switched off once its sprite slot has been noted.
    e.active = 0;
}

void InterfaceState(int element) {
    if (LevelStart.InterfaceSpriteSet) return;
    if (Sprite* s = ElementSprite(ElementRecord(element))) s->parallax = 0;
    // Set even if the element has no sprite, so a later element does not take its place.
    LevelStart.InterfaceSpriteSet = 1;
}

}  // namespace

void ResetSpriteHoldersState() {
    SpriteHolders = SpriteHoldersState{};
}

void ResetCrosshairTilt() {
    SpriteHolders.CrosshairTilt = kCrosshairTiltUpright;
}

void SightState(int element) {
    const Element& e = ElementRecord(element);
    // Noted before the sprite test, so the slot is up to date even when nothing can be placed.
    Rendering.CrosshairSpriteSlot = e.spriteIndex;
    Sprite* s = ElementSprite(e);
    if (!s) return;
    s->alphaPart = 1;
    UpdateTilt();
    SpriteFrame* image = nullptr;
    bool mirrored = false;
    if (Weapons.CurrentWeapon == kWeaponLaser) {
        // The count falls by one on every fourth tick and is also the frame index, so the flash
        // plays its frames backwards down to 0.
        if (Weapons.LaserFlashFrames > 0 && StepClocks.GameTick % 4 == 0)
            Weapons.LaserFlashFrames -= 1;
        image = CrosshairFrame(kWeaponLaser, Weapons.LaserFlashFrames);
    } else if (Weapons.CurrentWeapon == kWeaponFlamer) {
        if (StepClocks.GameTick % 6 == 0) SpriteHolders.FlameFrameCounter += 1;
        const int k = SpriteHolders.FlameFrameCounter % 7;
        // Near upright, 86..94, the flamer uses its crosshair frames; beyond that it uses the
        // moving flame, mirrored when it leans right. Both run through the same seven steps, so
        // the change of set does not restart the animation.
        if (SpriteHolders.CrosshairTilt < 86 || SpriteHolders.CrosshairTilt > 94) {
            image = FlameSet.At(k);
            mirrored = SpriteHolders.CrosshairTilt >= 91;
        } else {
            image = CrosshairFrame(kWeaponFlamer, k);
        }
    } else {
        // Tilt 90 gives index 9 and the upright frame; 157 gives 15 and frame 6, mirrored. A tilt
        // outside the table also uses frame 6.
        const int t = SpriteHolders.CrosshairTilt / 10;
        const int frame = t >= 0 && t < 19 ? kCrosshairTiltFrames[t] : 6;
        image = CrosshairFrame(Weapons.CurrentWeapon, frame);
        mirrored = SpriteHolders.CrosshairTilt >= 91;
    }
    if (!image) return;
    if (Weapons.CurrentWeapon != kWeaponLaser) s->lastDecodedFrame = nullptr;
    s->mirrored = mirrored ? 1 : 0;
    s->Place(MainWindow.MouseX, MainWindow.MouseY, 0, image, -1, mirrored);
}

void SightMaskState(int element) {
    const Element& e = ElementRecord(element);
    Rendering.GunSpriteSlot = e.spriteIndex;
    Sprite* s = ElementSprite(e);
    if (!s) return;
    if (e.actorIndex >= 0 && e.actorIndex < kActorDefCount) {
        const ActorDef& a = ActorTables.ActorDefs[e.actorIndex];
        // The actor's fly frames are in weapon order, so weapon 1 takes entry 0. If the entry or
        // its frame is missing, the sprite is not moved but is still marked as shown.
        const int k = Weapons.CurrentWeapon - 1;
        if (k >= 0 && k < a.FlyFrameCount && k < kFlyFrameCount) {
            const int slot = a.FlyFrames[k];
            if (slot >= 0 && slot < kFrameTableSize && FrameStore.FrameTable[slot])
                s->Place(MainWindow.MouseX, MainWindow.MouseY, 0, FrameStore.FrameTable[slot], -1,
                         false);
        }
    }
    s->alphaPart = 0;
    Rendering.CrosshairShown = 1;
}

// Can be run again after a reload, since Make frees the former frames first.
void MakeCrosshairFrames() {
    for (int w = kWeaponPistol; w <= kWeaponFlamer; ++w)
        CrosshairSets[w].Make(*CrosshairFilesOf(w));
    FlameSet.Make(GameplayAssets.FlamerMotionFrames);
}

void RegisterSpriteHolderHandlers() {
    ElementStateHandlers[kActionSight] = SightState;
    ElementStateHandlers[kActionSightMask] = SightMaskState;
    ElementStateHandlers[kActionSnow] = SnowState;
    ElementStateHandlers[kActionBurnSmoke] = BurnSmokeState;
    ElementStateHandlers[kActionInterface] = InterfaceState;
}
