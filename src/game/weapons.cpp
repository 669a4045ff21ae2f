/*
 * Turns the trigger, reload and chooser input of a logic step into shots, hits and weapon changes,
 * and applies what pick-ups give. RunWeaponStage handles the chooser, then a reload, then
 * FireBlock, which aims a shot, finds what it meets and queues the events. RunTriggerLatches has
 * to follow it in the step: it marks a held button as used, and a latch set earlier would block
 * the press. A burst weapon's trigger lasts over several steps through BurstCounter, and area hits
 * wait in a list that is emptied one per step before the next shot.
 */
#include "game/weapons.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/weapon_panel.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/fire_input.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/scoring.h"
#include "game/shot_reactions.h"
#include "game/step_clocks.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "net/session.h"
#include "platform/game_random.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "sound/sound_engine.h"

// Indexed by weapon number. burstLength counts the shots that follow the first, so 5 gives six
// shots a trigger and 0 a single one. The two lists are the x and y offsets of the first follow-up
// shots, in firing order.
const std::array<WeaponPattern, kWeaponRecordCount> WeaponPatternTable = {{
    {},
    {0, {}, {}},
    {10, {}, {}},
    {5, {}, {}},
    {16, {0, 30, 0, -30, 0}, {30, 0, -30, 0, 0}},
    {10, {0, -20, 20, 0, 0}, {25, -20, -20, 0, 0}},
    {30, {}, {}},
}};

// Magazine sizes: the row is the weapon number, the column the stage, with stage 0 the starting
// value.
const WeaponStageTable kDefaultWeaponUpgradeTable = {{
    {0, 0, 0},
    {5, 10, 15},
    {4, 8, 12},
    {10, 20, 30},
    {20, 30, 40},
    {15, 20, 30},
    {15, 20, 30},
}};
// Weapons 4 and 6 hold negative values that rise towards zero, so a later stage is the larger
// number for them too, as ApplySpreadUpgrade requires.
const WeaponStageTable kDefaultWeaponSpreadTable = {{
    {0, 0, 0},
    {8, 8, 8},
    {30, 40, 50},
    {12, 14, 16},
    {-8, -6, -4},
    {50, 60, 70},
    {-50, -30, -15},
}};
WeaponsState Weapons;

ShotSoundCalls DefaultShotSoundCalls() {
    return ShotSoundCalls{SamplePlay, SoundStop};
}
ShotSoundCalls ShotSounds = DefaultShotSoundCalls();

namespace {

size_t At(int i) {
    return static_cast<size_t>(i);
}
bool Frozen() {
    return StepClocks.WorldFrozen.load() != 0;
}
int EffectsVolume() {
    return Profile.SettingsBlock.effectsVolume;
}
bool ValidWeapon(int w) {
    return w >= 1 && w < kWeaponRecordCount;
}
bool ValidStage(int s) {
    return s >= 1 && s < kWeaponStageCount;
}
bool ValidElement(int e) {
    return e >= 0 && e < ElementTables.ElementCount && e < kElementCount;
}
int BurstLength(int w) {
    return ValidWeapon(w) ? WeaponPatternTable[At(w)].burstLength : 0;
}

// A slot of 0 or less was never loaded: nothing to play.
void PlaySlot(int slot, int volume, int frequency = 0) {
    if (slot > 0 && ShotSounds.play) ShotSounds.play(slot, volume, kCentrePan, frequency);
}

const WeaponSounds& SoundsOf(int w) {
    return Weapons.WeaponSoundTable[ValidWeapon(w) ? At(w) : 0];
}

void StopShotSound(int w) {
    const int slot = SoundsOf(w).shot;
    if (slot > 0 && ShotSounds.stop) ShotSounds.stop(kSampleChannel | slot);
}

// Follows the element to its level object and takes that object's cartridge number as the code; -1
// when an index on the way is out of range.
int PickupCode(int element) {
    if (!ValidElement(element)) return -1;
    const int object = ElementTables.Elements[At(element)].objectIndex;
    if (object < 0 || object >= kLevelObjectCount) return -1;
    return LevelObjectTables.LevelObjects[At(object)].cartridge;
}

// Outside the classic mode a time pick-up does nothing, not even play its sound.
void AddLevelTime(int seconds) {
    if (Play.GameMode != kGameModeClassic) return;
    LevelFlow.LevelClock.fetch_add(seconds);
    StopAlarm();
    PlayGameplaySound("PACZKAZ.WAV");
}

// The shot sound of a new trigger.
void PlayTriggerSound(int w) {
    const int v = EffectsVolume();
    const int slot = SoundsOf(w).shot;
    switch (w) {
        case kWeaponPistol:
            PlaySlot(slot, v / 2);
            break;
        case kWeaponShotgun:
            PlaySlot(slot, 2 * v / 3);
            break;
        case kWeaponSubMachineGun:
            // A held button starts one trigger after another; the flag keeps the sound from being
            // started again on each of them.
            if (!Weapons.LoopSoundPlaying) {
                PlaySlot(slot, 2 * v / 3);
                Weapons.LoopSoundPlaying = 1;
            }
            break;
        case kWeaponMinigun:
            if (!Weapons.LoopSoundPlaying) {
                PlaySlot(slot, v, MinigunShotFrequency());
                Weapons.LoopSoundPlaying = 1;
            }
            break;
        case kWeaponLaser:
            PlaySlot(slot, 2 * v / 3);
            Weapons.LaserFlashFrames = 7;
            break;
        case kWeaponFlamer:
            PlaySlot(slot, v);
            break;
        default:
            break;
    }
}

// Puts the first shot exactly on the pointer and lets every element be hit again; the minigun
// scatters that first shot afterwards.
void NewTriggerOfBurstWeapon() {
    Weapons.HitThisTrigger.fill(0);
    Weapons.ShotOffsetX = Weapons.ShotOffsetY = 0;
}

// With a non-negative random number, a range of 10 gives -5 to 4 and 100 gives -50 to 49.
void ScatterOffset(int range) {
    Weapons.ShotOffsetX = GameRand() % range - range / 2;
    Weapons.ShotOffsetY = GameRand() % range - range / 2;
}

// Rounds and the offset of this shot.
void AimShot(int w, bool newTrigger) {
    switch (w) {
        case kWeaponPistol:
            WeaponPanel::CountShot();
            SpreadOffset(w, &Weapons.ShotOffsetX, &Weapons.ShotOffsetY);
            break;
        case kWeaponShotgun:
            Weapons.DecalArmed = 1;
            if (newTrigger) {
                WeaponPanel::CountShot();
                NewTriggerOfBurstWeapon();
            } else {
                SpreadOffset(w, &Weapons.ShotOffsetX, &Weapons.ShotOffsetY);
            }
            break;
        case kWeaponSubMachineGun:
        case kWeaponMinigun:
            if (newTrigger) {
                // Two triggers use one round: the even ones count it, the odd ones do not. Both
                // automatic guns share this counter.
                if (Weapons.TriggerParity % 2 == 0) WeaponPanel::CountShot();
                Weapons.TriggerParity += 1;
                // The tick a held button must pass to start another trigger, tested in
                // RunTriggerLatches. At tick 100 the submachine gun gets 94, already past. The
                // minigun's spread is a delay here: -8 gives 108, and an upgrade to -4 gives 104.
                Weapons.NextAutoShotTick =
                    static_cast<int64_t>(StepClocks.GameTick) -
                    (w == kWeaponSubMachineGun ? 6 : Weapons.WeaponSpread[kWeaponMinigun]);
                NewTriggerOfBurstWeapon();
                if (w == kWeaponMinigun) ScatterOffset(10);
                Weapons.PatternStep = 0;
            } else if (w == kWeaponSubMachineGun) {
                SpreadOffset(w, &Weapons.ShotOffsetX, &Weapons.ShotOffsetY);
            } else if (Weapons.PatternStep >= 0 && Weapons.PatternStep <= 3) {
                // Four shots form a cross at (0, 30), (30, 0), (0, -30) and (-30, 0); the other
                // twelve follow-ups scatter over a range of 100.
                Weapons.ShotOffsetX = WeaponPatternTable[4].x[At(Weapons.PatternStep)];
                Weapons.ShotOffsetY = WeaponPatternTable[4].y[At(Weapons.PatternStep)];
                Weapons.PatternStep += 1;
            } else {
                ScatterOffset(100);
            }
            break;
        case kWeaponLaser:
            if (newTrigger) {
                WeaponPanel::CountShot();
                NewTriggerOfBurstWeapon();
                Weapons.PatternStep = 0;
            } else if (Weapons.PatternStep >= 0 && Weapons.PatternStep <= 2) {
                // Three shots form a triangle at (0, 25), (-20, -20) and (20, -20); the seven
                // after them take the weapon's random spread.
                Weapons.ShotOffsetX = WeaponPatternTable[5].x[At(Weapons.PatternStep)];
                Weapons.ShotOffsetY = WeaponPatternTable[5].y[At(Weapons.PatternStep)];
                Weapons.PatternStep += 1;
            } else {
                SpreadOffset(w, &Weapons.ShotOffsetX, &Weapons.ShotOffsetY);
            }
            break;
        case kWeaponFlamer:
            if (newTrigger) {
                WeaponPanel::CountShot();
                NewTriggerOfBurstWeapon();
            } else {
                ScatterOffset(100);
            }
            break;
        default:
            break;
    }
}

int TestElements(int x, int y, int nearDepth, int farDepth) {
    int hx = 0, hy = 0, side = 0;
    float falloff = 0.0f;
    const int hit = HitTestElements(x, y, nearDepth, farDepth, &hx, &hy, &falloff, &side);
    // A miss leaves the values of an earlier hit in place, so they describe this shot only when
    // the result is 0 or more.
    if (hit >= 0) {
        Weapons.ShotHitX = hx;
        Weapons.ShotHitY = hy;
        Weapons.ShotHitSide = side;
        Weapons.ShotFalloff = falloff;
    }
    return hit;
}

// Front to back: elements before the nearest layer, then each layer in place and the
// elements behind it.
int TestShotPoint(int w, int x, int y) {
    Weapons.LayerShotResult = 0;
    HitTests.SplashDecalNext = 0;
    const int n = std::min(LayerTables.LayerCount, kLevelLayerCount);
    if (n <= 0) return TestElements(x, y, INT_MIN, INT_MAX);
    // The last layer is the nearest, and depth grows away from the viewer. With layer 0 at depth
    // 100 and layer 1 at 50, the order is elements 1 to 50, layer 1, elements 51 to 100, layer 0.
    // Elements behind layer 0 are not tested.
    int hit = TestElements(x, y, 1, LayerTables.LevelLayers[At(n - 1)].depth);
    if (hit >= 0) return hit;
    for (int i = n - 1; i >= 0; --i) {
        const LevelLayer& layer = LayerTables.LevelLayers[At(i)];
        if (layer.flightState == 0) {
            if (HitTestLayers(x, y, i)) return -1;
            if (layer.collisionKind != 0) {
                Weapons.LayerShotResult = HitTestLayerTile(x, y, i, 0);
                if (Weapons.LayerShotResult != 0) {
                    // Kind 1 brings an event, 30 points and a counted hit; the other nonzero kinds
                    // merely stop the shot.
                    if (layer.collisionKind == 1 && !Frozen()) {
                        QueueLocalEvent(CHANGE_STATE, i, kActionHitLayer, kLayerShotFlightSpeed);
                        AddScore(30, MainWindow.MouseX, MainWindow.MouseY);
                        Weapons.ShotsHit += 1;
                    }
                    // Shotgun and laser shots go on through the layer. Their result is cleared
                    // because FireBlock drops an element hit while it is nonzero.
                    if (w != kWeaponShotgun && w != kWeaponLaser) return -1;
                    Weapons.LayerShotResult = 0;
                }
            }
        }
        // The band behind a layer is tested whatever the layer's motion.
        if (i > 0 && layer.depth != LayerTables.LevelLayers[At(i - 1)].depth) {
            hit = TestElements(x, y, layer.depth + 1, LayerTables.LevelLayers[At(i - 1)].depth);
            if (hit >= 0) return hit;
        }
    }
    return -1;
}

// Handles one shot or one queued area hit in a step. A shot needs a fresh press or a running
// burst. While area hits wait, no shot is aimed, so the burst counter stands still and no round is
// used.
void FireBlock(const FireInputValues& fire) {
    const int w = Weapons.CurrentWeapon;
    const int burst = BurstLength(w);
    // A stale layer result would drop every queued area hit.
    Weapons.LayerShotResult = 0;
    const bool burstActive = burst != 0 && Weapons.BurstCounter > 0;
    if (!((fire[0] && !FireInput.FireLatch) || burstActive || Weapons.AreaHitCount > 0)) return;
    if (WeaponPanel::GetAmmo(0) <= 0 && !burstActive && Weapons.AreaHitCount == 0) {
        PlaySlot(SoundsOf(w).empty, EffectsVolume());
        if (w != kWeaponPistol && WeaponPanel::GetClips(0) == 0) AutoSwitchWeapon();
        return;
    }
    if (Frozen()) return;
    int hit = -1;
    if (Weapons.AreaHitCount == 0) {
        const bool newTrigger = Weapons.BurstCounter == 0;
        if (newTrigger) {
            Weapons.DecalArmed = 1;
            Weapons.ShotsFired += 1;
            PlayTriggerSound(w);
        }
        AimShot(w, newTrigger);
        // One more than the burst length, because this shot's own step is taken off below. A burst
        // of 5 sets 6, leaves 5 after this shot, and five more shots bring it to 0.
        if (newTrigger && burst != 0) Weapons.BurstCounter = burst + 1;
        const bool dry = WeaponPanel::GetAmmo(0) == 0 && WeaponPanel::GetClips(0) == 0;
        if (burst != 0) {
            // A burst that used the last round still plays to its end; the weapon changes only on
            // its last shot, when the counter stands at 1.
            if (dry && Weapons.BurstCounter == 1) {
                AutoSwitchWeapon();
                Weapons.BurstCounter = 0;
            }
        } else if (dry) {
            if (Weapons.LoopSoundPlaying) StopWeaponSound(w);
            AutoSwitchWeapon();
        }
        if (Weapons.BurstCounter > 0) Weapons.BurstCounter -= 1;
        hit = TestShotPoint(w, MainWindow.MouseX + Weapons.ShotOffsetX,
                            MainWindow.MouseY + Weapons.ShotOffsetY);
    }
    if (Frozen()) return;
    if (Weapons.AreaHitCount > 0) {
        // Hits are taken from the end of the list. After the decrement the count is the index of
        // the current hit in both AreaHitList and AreaPointMultiplier.
        Weapons.AreaHitCount -= 1;
        hit = Weapons.AreaHitList[At(std::min<int>(Weapons.AreaHitCount, kHitTableSize - 1))];
        Weapons.AreaShot = 1;
    } else {
        Weapons.AreaShot = 0;
    }
    if (!ValidElement(hit) || Weapons.LayerShotResult != 0) return;
    const Element& e = ElementTables.Elements[At(hit)];
    // A gunAllow of -1 accepts every weapon, any other value only the weapon of that number.
    if (e.gunAllow != -1 && e.gunAllow != w) return;
    if (burst != 0) {
        // Within one trigger an element reacts once: its first hit makes the count 1 and goes on,
        // a second makes it 2 and stops here. The limit of 255 keeps the byte from wrapping to 0,
        // which would let a hit through again.
        uint8_t& count = Weapons.HitThisTrigger[At(hit)];
        if (count < 255) count += 1;
        if (count >= 2) return;
    }
    if (Weapons.AreaShot) {
        QueueLocalEvent(CHANGE_STATE, hit + kEventVariantOffset, kActionShooted,
                        SessionRoles.LocalPlayerSlot);
    } else if (w == kWeaponLaser || w == kWeaponFlamer) {
        // A recipe of 0 or more also proves that e.actorIndex is in range, which the lookup below
        // relies on. With a limit of 0 no event is queued, but ReactToShot still runs.
        const int recipe = ElementInsRecipe(hit);
        const int limit =
            recipe < 0 ? 0 : ActorTables.ActorDefs[At(e.actorIndex)].InsShootLimit[At(recipe)];
        if (limit != 0)
            QueueLocalEvent(CHANGE_STATE, hit, kActionShotBurned, SessionRoles.LocalPlayerSlot);
    } else {
        QueueLocalEvent(CHANGE_STATE, hit, kActionShooted, SessionRoles.LocalPlayerSlot);
    }
    ReactToShot(hit);
}

}  // namespace

// After an accepted request, others are dropped for 30 ticks. CurrentWeapon is not set here, as
// the panel receives the choice. Clearing the flag lets the next automatic gun start its own
// sound.
void RequestWeaponSwitch(int weapon) {
    if (StepClocks.GameTick < Weapons.WeaponSwitchDeadline) return;
    Weapons.LoopSoundPlaying = 0;
    WeaponPanel::Update(kPanelChoose | static_cast<uint32_t>(weapon & 0xF));
    Weapons.WeaponSwitchDeadline = StepClocks.GameTick + 30;
}

// Takes the lowest-numbered owned weapon, other than the current one and the pistol, that has
// rounds or clips. The pistol is the fallback and needs neither.
void AutoSwitchWeapon() {
    for (int w = 2; w < kWeaponRecordCount; ++w) {
        if (w == Weapons.CurrentWeapon || !IsWeaponOwned(w)) continue;
        if (WeaponPanel::GetAmmo(w) > 0 || WeaponPanel::GetClips(w) > 0) {
            RequestWeaponSwitch(w);
            return;
        }
    }
    RequestWeaponSwitch(kWeaponPistol);
}

void PlayWeaponSelectSound(int weapon) {
    PlaySlot(SoundsOf(weapon).reload, EffectsVolume());
}

void StopWeaponSound(int weapon) {
    StopShotSound(weapon);
    Weapons.LoopSoundPlaying = 0;
}

// Needs exactly one bit: 4 gives weapon 3, while 0, two bits together or a bit beyond the last
// weapon give 0.
int WeaponBitToNumber(uint32_t bit) {
    for (int w = 1; w < kWeaponRecordCount; ++w) {
        if (bit == (1u << (w - 1))) return w;
    }
    return 0;
}

bool IsWeaponBitOwned(uint32_t bits) {
    return WeaponPanel::IsAvailable(bits);
}

bool IsWeaponOwned(int weapon) {
    return ValidWeapon(weapon) && IsWeaponBitOwned(1u << (weapon - 1));
}

void AddWeaponClip(int weapon) {
    if (!ValidWeapon(weapon)) return;
    const int clips = WeaponPanel::GetClips(weapon);
    // Adding stops at 8 clips; the pistol's 9 from ResetWeaponClips are left as they are.
    if (clips < 8) WeaponPanel::SetClips(weapon, clips + 1);
}

// A new weapon is made available before it gets its first clip and the reload is asked for. One
// already owned gets no clip here, and is switched to only if it has some.
void GiveWeapon(uint32_t bit) {
    const int w = WeaponBitToNumber(bit);
    if (w == 0) return;
    if (!IsWeaponOwned(w)) {
        WeaponPanel::SetAvailable(Inventory.availableMask | bit);
        WeaponPanel::Update(kPanelAnimate);
        WeaponPanel::Update(kPanelAnimate);
        AddWeaponClip(w);
        WeaponPanel::Update(kPanelReload);
    }
    if (WeaponPanel::GetClips(w) > 0) RequestWeaponSwitch(w);
}

void ApplyMagazineUpgrade(int weapon, int stage) {
    if (!ValidWeapon(weapon) || !ValidStage(stage)) return;
    const int size = Weapons.WeaponUpgradeTable[At(weapon)][At(stage)];
    // A pending larger size is not given up for a smaller one.
    const int inForce =
        std::max(Inventory.magazineSizes[At(weapon)], Inventory.pendingMagazineSizes[At(weapon)]);
    // A size of 10 against a pending 15 changes nothing and leaves the stage untaken, but the clip
    // below is still given.
    if (size > inForce) {
        WeaponPanel::SetNextMagazineSize(weapon, size);
        Weapons.WeaponStageFlags.magazine[At(weapon)][At(stage)] = 1;
    }
    AddWeaponClip(weapon);
    if (Weapons.CurrentWeapon == kWeaponPistol) RequestWeaponSwitch(weapon);
}

void ApplySpreadUpgrade(int weapon, int stage) {
    if (!ValidWeapon(weapon) || !ValidStage(stage)) return;
    const int value = Weapons.WeaponSpreadTable[At(weapon)][At(stage)];
    // Going from -8 to -6 passes and stores -3 as the half. An equal or smaller value changes
    // nothing and leaves the stage untaken.
    if (value <= Weapons.WeaponSpread[At(weapon)]) return;
    Weapons.WeaponSpread[At(weapon)] = value;
    Weapons.WeaponHalfSpread[At(weapon)] = value / 2;
    Weapons.WeaponStageFlags.spread[At(weapon)][At(stage)] = 1;
}

bool IsMagazineStageTaken(int weapon, int stage) {
    return ValidWeapon(weapon) && stage >= 0 && stage < kWeaponStageCount &&
           Weapons.WeaponStageFlags.magazine[At(weapon)][At(stage)] != 0;
}

bool IsSpreadStageTaken(int weapon, int stage) {
    return ValidWeapon(weapon) && stage >= 0 && stage < kWeaponStageCount &&
           Weapons.WeaponStageFlags.spread[At(weapon)][At(stage)] != 0;
}

namespace {
// Pick-up codes of the magazine upgrades: weapon and stage; 0 when the code is none.
int MagazineWeapon(int code, int* stage) {
    struct Row {
        int code, weapon, stage;
    };
    static constexpr Row rows[] = {{16, 1, 1}, {17, 1, 2}, {10, 2, 1}, {11, 2, 2},
                                   {13, 3, 1}, {14, 3, 2}, {18, 4, 1}, {19, 4, 2},
                                   {20, 5, 1}, {21, 5, 2}, {22, 6, 1}, {23, 6, 2}};
    // The stage is written only on a match: code 14 gives weapon 3 and stage 2, an unlisted code
    // leaves it alone.
    for (const Row& r : rows) {
        if (r.code == code) {
            *stage = r.stage;
            return r.weapon;
        }
    }
    return 0;
}
}  // namespace

void ApplyPickup(int element, int playerSlot) {
    if (!ValidElement(element)) return;
    // The host or a single-player game removes the element, whoever took it. The gains below go
    // only to the player in the local slot, on host and client alike.
    if (SessionRoles.NetIsHost || Play.SinglePlayerFlag)
        QueueLocalEvent(CHANGE_STATE, element, kActionExplode, kVanishParam);
    const int code = PickupCode(element);
    if (code < 0 || playerSlot != NormalizePlayerSlot(SessionRoles.LocalPlayerSlot)) return;
    int stage = 0;
    if (code >= 2 && code <= 6) {
        AddWeaponClip(code);
        if (Weapons.CurrentWeapon == kWeaponPistol) RequestWeaponSwitch(code);
    } else if (code >= 7 && code <= 9) {
        AddLevelTime(15 * (code - 6));
    } else if (code == 40 || code == 41 || code == 42) {
        AddLevelTime(code == 40 ? 5 : code == 41 ? 10 : 20);
    } else if (const int w = MagazineWeapon(code, &stage); w != 0) {
        ApplyMagazineUpgrade(w, stage);
    } else if (code >= 30 && code <= 39) {
        // Each weapon from 2 up has two codes: 35 gives weapon 2 + 5 / 2 = 4 and stage 1 + 5 % 2 =
        // 2.
        ApplySpreadUpgrade(2 + (code - 30) / 2, 1 + (code - 30) % 2);
    } else if (code >= 60 && code <= 64) {
        // Code 60 gives mask 2, weapon 2, and 64 gives mask 32, weapon 6; IsPickupUseless gets the
        // same numbers from code - 58.
        GiveWeapon(1u << (code - 59));
    }
}

void ApplyCarriedPickup(int carrier, int playerSlot) {
    const int carried = CarriedElementOf(carrier);
    if (carried >= 0) ApplyPickup(carried, playerSlot);
}

// Repeats the code ranges of ApplyPickup, so the two must change together. A clip or an upgrade is
// useless without its weapon, an upgrade also once its stage is taken, and a weapon once owned.
// Time codes are never useless.
bool IsPickupUseless(int carrier) {
    if (!Play.SinglePlayerFlag) return false;
    const int carried = CarriedElementOf(carrier);
    if (carried < 0) return false;
    const int code = PickupCode(carried);
    int stage = 0;
    if (code >= 2 && code <= 6) return !IsWeaponOwned(code);
    if (const int w = MagazineWeapon(code, &stage); w != 0) {
        if (w != kWeaponPistol && !IsWeaponOwned(w)) return true;
        return IsMagazineStageTaken(w, stage);
    }
    if (code >= 30 && code <= 39) {
        const int w = 2 + (code - 30) / 2;
        return !IsWeaponOwned(w) || IsSpreadStageTaken(w, 1 + (code - 30) % 2);
    }
    if (code >= 60 && code <= 64) return IsWeaponOwned(code - 58);
    return false;
}

void ResetWeaponClips() {
    WeaponPanel::SetClips(kWeaponPistol, 9);
    for (int w = 2; w < kWeaponRecordCount; ++w) WeaponPanel::SetClips(w, 0);
}

void ResetMagazineSizes() {
    WeaponPanel::SetNextMagazineSize(1, 5);
    WeaponPanel::SetNextMagazineSize(2, 10);
    WeaponPanel::SetNextMagazineSize(3, 20);
}

// Copies stage 0 of the table, so the tuning file has to be read before this call for its base
// values to take effect.
void ResetWeaponSpreads() {
    for (int w = 1; w < kWeaponRecordCount; ++w) {
        Weapons.WeaponSpread[At(w)] = Weapons.WeaponSpreadTable[At(w)][0];
        Weapons.WeaponHalfSpread[At(w)] = Weapons.WeaponSpread[At(w)] / 2;
    }
}

void ClearWeaponStageFlags() {
    Weapons.WeaponStageFlags = WeaponStageTables{};
}

// The reload request makes the next unfrozen RunWeaponStage fill an empty magazine if there are
// clips. Queued area hits and the aiming state stay; ResetFiringState clears those too, but asks
// for no reload.
void ResetWeaponsLevelState() {
    Weapons.BurstCounter = 0;
    Weapons.LoopSoundPlaying = 0;
    Weapons.CurrentWeapon = kWeaponPistol;
    Weapons.ReloadRequest = 1;
    Weapons.ShotsFired = 0;
    Weapons.ShotsHit = 0;
}

void ClearAreaHitCount() {
    Weapons.AreaHitCount = 0;
}

void ResetFiringState() {
    Weapons.CurrentWeapon = kWeaponPistol;
    Weapons.BurstCounter = Weapons.PatternStep = Weapons.TriggerParity = 0;
    Weapons.NextAutoShotTick = 0;
    Weapons.ShotOffsetX = Weapons.ShotOffsetY = 0;
    Weapons.HitThisTrigger.fill(0);
    Weapons.LoopSoundPlaying = Weapons.ReloadRequest = Weapons.DecalArmed = 0;
    Weapons.LayerShotResult = 0;
    Weapons.AreaHitCount = 0;
    Weapons.AreaHitList.fill(0);
    Weapons.AreaPointMultiplier.fill(0);
    Weapons.AreaShot = 0;
    Weapons.ShotFalloff = 0.0f;
    Weapons.ShotHitX = Weapons.ShotHitY = Weapons.ShotHitSide = 0;
    Weapons.LaserFlashFrames = 0;
    Weapons.ShotsFired = Weapons.ShotsHit = 0;
    Weapons.WeaponSwitchDeadline = 0;
}

void ResetWeaponsState() {
    // The sounds stay loaded.
    const auto sounds = Weapons.WeaponSoundTable;
    Weapons = WeaponsState{};
    Weapons.WeaponSoundTable = sounds;
    ShotSounds = DefaultShotSoundCalls();
}

void QueueAreaHit(int element, int multiplier) {
    // A hit that finds the list full is dropped, which keeps both arrays within bounds.
    if (Weapons.AreaHitCount < 0 || Weapons.AreaHitCount >= kHitTableSize) return;
    Weapons.AreaHitList[At(Weapons.AreaHitCount)] = static_cast<int16_t>(element);
    Weapons.AreaPointMultiplier[At(Weapons.AreaHitCount)] = static_cast<int16_t>(multiplier);
    Weapons.AreaHitCount += 1;
}

// The result is bounded by the table size and by the actor's own count, so callers can index
// InsShootLimit with it once they have ruled out -1.
int ElementInsRecipe(int element) {
    if (!ValidElement(element)) return -1;
    const Element& e = ElementTables.Elements[At(element)];
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return -1;
    const ActorDef& a = ActorTables.ActorDefs[At(e.actorIndex)];
    const int seq = e.sequenceNumber;
    if (seq < 0 || seq >= kInsRecipeCount || seq >= a.InsRecipeCount) return -1;
    return seq;
}

namespace {

// The weapon chooser's input, also while the world is frozen: it opens when the pointer rests
// on the board or on its key; a click or Enter takes the highlighted weapon, the camera keys
// up and down move the highlight, the key again closes it (Esc is the logic step's). Answers
// true on the step whose click took a weapon: that click is no shot.
bool RunWeaponChooserInput(FireInputValues& fire) {
    const auto pressed = [](int code) { return LogicInput.keyPressed(code) != 0; };
    if (!Panels.WeaponChooserOpen) {
        if (MenuCommands.MainMenuShown || LevelFlow.DemoActive || Panels.LevelStatsActive ||
            Panels.HighScoreBoardShown || Panels.LevelEndLock ||
            GameEvents.PlayerPaused[NormalizePlayerSlot(SessionRoles.LocalPlayerSlot)])
            return false;
        const bool hover = WeaponPanel::HoverTick() == 1;
        if (!hover && !pressed(BoundKey(kKeySlotWeaponChooser))) return false;
        WeaponPanel::Update(kPanelOpenChooser);
        // Open state and freeze are set only when the panel is running the command or has deferred
        // it. Without this test the world could stop with no chooser on the way.
        const bool taken = Inventory.commandInProgress == kPanelOpenChooser ||
                           Inventory.deferredCommand == kPanelOpenChooser;
        if (!taken) return false;
        Panels.WeaponChooserOpen = 1;
        CameraMotion.EdgeScrollOn = 0;
        // A network game runs on behind the chooser, and WeaponChooserOpen alone holds the shots
        // back in RunWeaponStage.
        if (Play.SinglePlayerFlag) StepClocks.WorldFrozen = 1;
        return false;
    }
    if (MouseButtonPressed(1) || pressed(kKeyEnter) || pressed(kKeyPadEnter)) {
        WeaponPanel::Update(kPanelTakeHighlight);
        LeaveWeaponChooser();
        // The press is the chooser's: the trigger counts as held until it is let go.
        fire[0] = 1;
        FireInput.FireLatch = 1;
        return true;
    }
    if (pressed(BoundKey(kKeySlotCameraUp))) WeaponPanel::Update(kPanelHighlightNext);
    if (pressed(BoundKey(kKeySlotCameraDown))) WeaponPanel::Update(kPanelHighlightPrev);
    if (pressed(BoundKey(kKeySlotWeaponChooser))) CloseWeaponChooser();
    return false;
}

}  // namespace

// A reload needs an empty magazine and a clip. The minigun then reloads by itself; other weapons
// need a fresh press or ReloadRequest. The request waits through a freeze, but one unfrozen step
// drops it, met or not.
void RunWeaponStage(FireInputValues& fire) {
    if (RunWeaponChooserInput(fire)) return;
    if (!Frozen()) {
        const bool wanted = Weapons.CurrentWeapon == kWeaponMinigun ||
                            (fire[1] && !FireInput.ReloadLatch) || Weapons.ReloadRequest;
        if (WeaponPanel::GetAmmo(0) == 0 && wanted && WeaponPanel::GetClips(0) > 0) {
            PlaySlot(SoundsOf(Weapons.CurrentWeapon).reload, EffectsVolume());
            WeaponPanel::Update(kPanelReload);
        }
        Weapons.ReloadRequest = 0;
    }
    if (Panels.WeaponChooserOpen || MenuCommands.MainMenuShown || LevelFlow.DemoActive ||
        Panels.LevelStatsActive || Panels.HighScoreBoardShown)
        return;
    FireBlock(fire);
}

// A held button latches, so the pistol needs a release before each shot. For the two automatic
// guns the latch opens again once NextAutoShotTick is past, and the held button can start another
// trigger.
void RunTriggerLatches(const FireInputValues& fire) {
    FireInput.FireLatch = fire[0] != 0 ? 1 : 0;
    if (!fire[0] && Weapons.LoopSoundPlaying) StopWeaponSound(Weapons.CurrentWeapon);
    if (Weapons.CurrentWeapon == kWeaponSubMachineGun || Weapons.CurrentWeapon == kWeaponMinigun) {
        if (WeaponPanel::GetAmmo(0) > 0) {
            // Compared as signed numbers, because NextAutoShotTick can lie below zero early on:
            // tick 3 less 6 is -3.
            if (static_cast<int64_t>(StepClocks.GameTick) > Weapons.NextAutoShotTick)
                FireInput.FireLatch = 0;
        } else if (Weapons.LoopSoundPlaying) {
            // Stopping the sound also clears its flag, so the empty sound is played once here and
            // not on every step of a held button.
            StopWeaponSound(Weapons.CurrentWeapon);
            PlaySlot(SoundsOf(Weapons.CurrentWeapon).empty, EffectsVolume());
        }
    }
    FireInput.ReloadLatch = fire[1] != 0 ? 1 : 0;
}

int MinigunShotFrequency() {
    // A rate of 8 or more would stop or reverse the sound: the sample's own frequency then.
    const int divisor = 8 - Weapons.WeaponSpread[kWeaponMinigun];
    // A spread of -8 gives 704000 / 16 = 44000 and -4 gives 704000 / 12 = 58666, so the pitch
    // rises with the upgrades.
    return divisor < 1 ? 0 : 704000 / divisor;
}

// A spread of 12 with its half of 6 gives offsets from -6 to 5 for non-negative draws. Both
// numbers are drawn before the spread is looked at, x first, so a spread of 0 uses up as many
// random numbers as any other.
void SpreadOffset(int weapon, int* x, int* y) {
    const size_t w = ValidWeapon(weapon) ? At(weapon) : 0;
    const int s = Weapons.WeaponSpread[w];
    const int h = Weapons.WeaponHalfSpread[w];
    const int rx = GameRand();
    const int ry = GameRand();
    // A spread of 0 from the tuning file: no offset rather than a division by zero.
    *x = s == 0 ? 0 : rx % s - h;
    *y = s == 0 ? 0 : ry % s - h;
}
