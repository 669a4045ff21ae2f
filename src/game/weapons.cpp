#include "game/weapons.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "frontend/menu_commands.h"
#include "frontend/panels.h"
#include "frontend/weapon_panel.h"
#include "game/camera.h"
#include "game/combos.h"
#include "game/flight.h"
#include "game/game_events.h"
#include "game/hit_tests.h"
#include "game/level_flow.h"
#include "game/level_start.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/scoring.h"
#include "game/shot_reactions.h"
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

const std::array<WeaponPattern, kWeaponRecordCount> WeaponPatternTable = {{
    {},
    {0, {}, {}},
    {10, {}, {}},
    {5, {}, {}},
    {16, {0, 30, 0, -30, 0}, {30, 0, -30, 0, 0}},
    {10, {0, -20, 20, 0, 0}, {25, -20, -20, 0, 0}},
    {30, {}, {}},
}};

const WeaponStageTable kDefaultWeaponUpgradeTable = {{
    {0, 0, 0},
    {5, 10, 15},
    {4, 8, 12},
    {10, 20, 30},
    {20, 30, 40},
    {15, 20, 30},
    {15, 20, 30},
}};
const WeaponStageTable kDefaultWeaponSpreadTable = {{
    {0, 0, 0},
    {8, 8, 8},
    {30, 40, 50},
    {12, 14, 16},
    {-8, -6, -4},
    {50, 60, 70},
    {-50, -30, -15},
}};
WeaponStageTable WeaponUpgradeTable = kDefaultWeaponUpgradeTable;
WeaponStageTable WeaponSpreadTable = kDefaultWeaponSpreadTable;

std::array<int, kWeaponRecordCount> WeaponSpread{0, 8, 30, 12, -8, 50, -50};
std::array<int, kWeaponRecordCount> WeaponHalfSpread{0, 4, 15, 6, -4, 25, -25};
WeaponStageTables WeaponStageFlags{};

std::array<WeaponSounds, kWeaponRecordCount> WeaponSoundTable = {{
    {-1, -1, -1, "", "", ""},
    {-1, -1, -1, "pistol_sh.wav", "pistol_ts.wav", "pistol_rl.wav"},
    {-1, -1, -1, "shotgun_sh.wav", "shotgun_ts.wav", "shotgun_rl.wav"},
    {-1, -1, -1, "SUBMGUN_sh.wav", "SUBMGUN_ts.wav", "SUBMGUN_rl.wav"},
    {-1, -1, -1, "MINIGUN_sh.wav", "MINIGUN_ts.wav", "MINIGUN_rl.wav"},
    {-1, -1, -1, "LASER_sh.wav", "LASER_ts.wav", "LASER_rl.wav"},
    {-1, -1, -1, "FLAMER_sh.wav", "FLAMER_ts.wav", "FLAMER_rl.wav"},
}};

int CurrentWeapon = 1;
int BurstCounter = 0;
int PatternStep = 0;
int TriggerParity = 0;
int64_t NextAutoShotTick = 0;
int ShotOffsetX = 0;
int ShotOffsetY = 0;
std::array<uint8_t, kHitTableSize> HitThisTrigger{};
uint8_t LoopSoundPlaying = 0;
uint8_t ReloadRequest = 0;
uint8_t DecalArmed = 0;
int LayerShotResult = 0;
int16_t AreaHitCount = 0;
std::array<int16_t, kHitTableSize> AreaHitList{};
int AreaShot = 0;
float ShotFalloff = 0.0f;
int ShotHitX = 0;
int ShotHitY = 0;
int ShotHitSide = 0;
int LaserFlashFrames = 0;
int ShotsFired = 0;
int ShotsHit = 0;
uint64_t WeaponSwitchDeadline = 0;
std::array<int16_t, kHitTableSize> AreaPointMultiplier{};

ShotSoundCalls DefaultShotSoundCalls() {
    return ShotSoundCalls{SamplePlay, SoundStop};
}
ShotSoundCalls ShotSounds = DefaultShotSoundCalls();

namespace {

size_t At(int i) {
    return static_cast<size_t>(i);
}
bool Frozen() {
    return WorldFrozen.load() != 0;
}
int EffectsVolume() {
    return SettingsBlock.effectsVolume;
}
bool ValidWeapon(int w) {
    return w >= 1 && w < kWeaponRecordCount;
}
bool ValidStage(int s) {
    return s >= 1 && s < kWeaponStageCount;
}
bool ValidElement(int e) {
    return e >= 0 && e < ElementCount && e < kElementCount;
}
int BurstLength(int w) {
    return ValidWeapon(w) ? WeaponPatternTable[At(w)].burstLength : 0;
}

// A slot of 0 or less was never loaded: nothing to play.
void PlaySlot(int slot, int volume, int frequency = 0) {
    if (slot > 0 && ShotSounds.play) ShotSounds.play(slot, volume, kCentrePan, frequency);
}

const WeaponSounds& SoundsOf(int w) {
    return WeaponSoundTable[ValidWeapon(w) ? At(w) : 0];
}

void StopShotSound(int w) {
    const int slot = SoundsOf(w).shot;
    if (slot > 0 && ShotSounds.stop) ShotSounds.stop(kSampleChannel | slot);
}

int PickupCode(int element) {
    if (!ValidElement(element)) return -1;
    const int object = Elements[At(element)].objectIndex;
    if (object < 0 || object >= kLevelObjectCount) return -1;
    return LevelObjects[At(object)].cartridge;
}

void AddLevelTime(int seconds) {
    if (GameMode != kGameModeClassic) return;
    LevelClock.fetch_add(seconds);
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
            if (!LoopSoundPlaying) {
                PlaySlot(slot, 2 * v / 3);
                LoopSoundPlaying = 1;
            }
            break;
        case kWeaponMinigun:
            if (!LoopSoundPlaying) {
                PlaySlot(slot, v, MinigunShotFrequency());
                LoopSoundPlaying = 1;
            }
            break;
        case kWeaponLaser:
            PlaySlot(slot, 2 * v / 3);
            LaserFlashFrames = 7;
            break;
        case kWeaponFlamer:
            PlaySlot(slot, v);
            break;
        default:
            break;
    }
}

void NewTriggerOfBurstWeapon() {
    HitThisTrigger.fill(0);
    ShotOffsetX = ShotOffsetY = 0;
}

void ScatterOffset(int range) {
    ShotOffsetX = GameRand() % range - range / 2;
    ShotOffsetY = GameRand() % range - range / 2;
}

// Rounds and the offset of this shot.
void AimShot(int w, bool newTrigger) {
    switch (w) {
        case kWeaponPistol:
            WeaponPanel::CountShot();
            SpreadOffset(w, &ShotOffsetX, &ShotOffsetY);
            break;
        case kWeaponShotgun:
            DecalArmed = 1;
            if (newTrigger) {
                WeaponPanel::CountShot();
                NewTriggerOfBurstWeapon();
            } else {
                SpreadOffset(w, &ShotOffsetX, &ShotOffsetY);
            }
            break;
        case kWeaponSubMachineGun:
        case kWeaponMinigun:
            if (newTrigger) {
                if (TriggerParity % 2 == 0) WeaponPanel::CountShot();
                TriggerParity += 1;
                NextAutoShotTick = static_cast<int64_t>(GameTick) -
                                   (w == kWeaponSubMachineGun ? 6 : WeaponSpread[kWeaponMinigun]);
                NewTriggerOfBurstWeapon();
                if (w == kWeaponMinigun) ScatterOffset(10);
                PatternStep = 0;
            } else if (w == kWeaponSubMachineGun) {
                SpreadOffset(w, &ShotOffsetX, &ShotOffsetY);
            } else if (PatternStep >= 0 && PatternStep <= 3) {
                ShotOffsetX = WeaponPatternTable[4].x[At(PatternStep)];
                ShotOffsetY = WeaponPatternTable[4].y[At(PatternStep)];
                PatternStep += 1;
            } else {
                ScatterOffset(100);
            }
            break;
        case kWeaponLaser:
            if (newTrigger) {
                WeaponPanel::CountShot();
                NewTriggerOfBurstWeapon();
                PatternStep = 0;
            } else if (PatternStep >= 0 && PatternStep <= 2) {
                ShotOffsetX = WeaponPatternTable[5].x[At(PatternStep)];
                ShotOffsetY = WeaponPatternTable[5].y[At(PatternStep)];
                PatternStep += 1;
            } else {
                SpreadOffset(w, &ShotOffsetX, &ShotOffsetY);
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
    if (hit >= 0) {
        ShotHitX = hx;
        ShotHitY = hy;
        ShotHitSide = side;
        ShotFalloff = falloff;
    }
    return hit;
}

// Front to back: elements before the nearest layer, then each layer in place and the
// elements behind it.
int TestShotPoint(int w, int x, int y) {
    LayerShotResult = 0;
    HitTests.SplashDecalNext = 0;
    const int n = std::min(LayerCount, kLevelLayerCount);
    if (n <= 0) return TestElements(x, y, INT_MIN, INT_MAX);
    int hit = TestElements(x, y, 1, LevelLayers[At(n - 1)].depth);
    if (hit >= 0) return hit;
    for (int i = n - 1; i >= 0; --i) {
        const LevelLayer& layer = LevelLayers[At(i)];
        if (layer.flightState == 0) {
            if (HitTestLayers(x, y, i)) return -1;
            if (layer.collisionKind != 0) {
                LayerShotResult = HitTestLayerTile(x, y, i, 0);
                if (LayerShotResult != 0) {
                    if (layer.collisionKind == 1 && !Frozen()) {
                        QueueLocalEvent(CHANGE_STATE, i, kActionHitLayer, kLayerShotFlightSpeed);
                        AddScore(30, MouseX, MouseY);
                        ShotsHit += 1;
                    }
                    if (w != kWeaponShotgun && w != kWeaponLaser) return -1;
                    LayerShotResult = 0;
                }
            }
        }
        // The band behind a layer is tested whatever the layer's motion.
        if (i > 0 && layer.depth != LevelLayers[At(i - 1)].depth) {
            hit = TestElements(x, y, layer.depth + 1, LevelLayers[At(i - 1)].depth);
            if (hit >= 0) return hit;
        }
    }
    return -1;
}

void FireBlock() {
    const int w = CurrentWeapon;
    const int burst = BurstLength(w);
    // A stale layer result would drop every queued area hit.
    LayerShotResult = 0;
    const bool burstActive = burst != 0 && BurstCounter > 0;
    if (!((FireInputs[0] && !FireLatch) || burstActive || AreaHitCount > 0)) return;
    if (WeaponPanel::GetAmmo(0) <= 0 && !burstActive && AreaHitCount == 0) {
        PlaySlot(SoundsOf(w).empty, EffectsVolume());
        if (w != kWeaponPistol && WeaponPanel::GetClips(0) == 0) AutoSwitchWeapon();
        return;
    }
    if (Frozen()) return;
    int hit = -1;
    if (AreaHitCount == 0) {
        const bool newTrigger = BurstCounter == 0;
        if (newTrigger) {
            DecalArmed = 1;
            ShotsFired += 1;
            PlayTriggerSound(w);
        }
        AimShot(w, newTrigger);
        if (newTrigger && burst != 0) BurstCounter = burst + 1;
        const bool dry = WeaponPanel::GetAmmo(0) == 0 && WeaponPanel::GetClips(0) == 0;
        if (burst != 0) {
            if (dry && BurstCounter == 1) {
                AutoSwitchWeapon();
                BurstCounter = 0;
            }
        } else if (dry) {
            if (LoopSoundPlaying) StopWeaponSound(w);
            AutoSwitchWeapon();
        }
        if (BurstCounter > 0) BurstCounter -= 1;
        hit = TestShotPoint(w, MouseX + ShotOffsetX, MouseY + ShotOffsetY);
    }
    if (Frozen()) return;
    if (AreaHitCount > 0) {
        AreaHitCount -= 1;
        hit = AreaHitList[At(std::min<int>(AreaHitCount, kHitTableSize - 1))];
        AreaShot = 1;
    } else {
        AreaShot = 0;
    }
    if (!ValidElement(hit) || LayerShotResult != 0) return;
    const Element& e = Elements[At(hit)];
    if (e.gunAllow != -1 && e.gunAllow != w) return;
    if (burst != 0) {
        uint8_t& count = HitThisTrigger[At(hit)];
        if (count < 255) count += 1;
        if (count >= 2) return;
    }
    if (AreaShot) {
        QueueLocalEvent(CHANGE_STATE, hit + kEventVariantOffset, kActionShooted, LocalPlayerSlot);
    } else if (w == kWeaponLaser || w == kWeaponFlamer) {
        const int recipe = ElementInsRecipe(hit);
        const int limit = recipe < 0 ? 0 : ActorDefs[At(e.actorIndex)].InsShootLimit[At(recipe)];
        if (limit != 0) QueueLocalEvent(CHANGE_STATE, hit, kActionShotBurned, LocalPlayerSlot);
    } else {
        QueueLocalEvent(CHANGE_STATE, hit, kActionShooted, LocalPlayerSlot);
    }
    ReactToShot(hit);
}

}  // namespace

void RequestWeaponSwitch(int weapon) {
    if (GameTick < WeaponSwitchDeadline) return;
    LoopSoundPlaying = 0;
    WeaponPanel::Update(kPanelChoose | static_cast<uint32_t>(weapon & 0xF));
    WeaponSwitchDeadline = GameTick + 30;
}

void AutoSwitchWeapon() {
    for (int w = 2; w < kWeaponRecordCount; ++w) {
        if (w == CurrentWeapon || !IsWeaponOwned(w)) continue;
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
    LoopSoundPlaying = 0;
}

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
    if (clips < 8) WeaponPanel::SetClips(weapon, clips + 1);
}

void GiveWeapon(uint32_t bit) {
    const int w = WeaponBitToNumber(bit);
    if (w == 0) return;
    if (!IsWeaponOwned(w)) {
        WeaponPanel::SetAvailable(WeaponPanel::availableMask | bit);
        WeaponPanel::Update(kPanelAnimate);
        WeaponPanel::Update(kPanelAnimate);
        AddWeaponClip(w);
        WeaponPanel::Update(kPanelReload);
    }
    if (WeaponPanel::GetClips(w) > 0) RequestWeaponSwitch(w);
}

void ApplyMagazineUpgrade(int weapon, int stage) {
    if (!ValidWeapon(weapon) || !ValidStage(stage)) return;
    const int size = WeaponUpgradeTable[At(weapon)][At(stage)];
    // A pending larger size is not given up for a smaller one.
    const int inForce = std::max(WeaponPanel::magazineSizes[At(weapon)],
                                 WeaponPanel::pendingMagazineSizes[At(weapon)]);
    if (size > inForce) {
        WeaponPanel::SetNextMagazineSize(weapon, size);
        WeaponStageFlags.magazine[At(weapon)][At(stage)] = 1;
    }
    AddWeaponClip(weapon);
    if (CurrentWeapon == kWeaponPistol) RequestWeaponSwitch(weapon);
}

void ApplySpreadUpgrade(int weapon, int stage) {
    if (!ValidWeapon(weapon) || !ValidStage(stage)) return;
    const int value = WeaponSpreadTable[At(weapon)][At(stage)];
    if (value <= WeaponSpread[At(weapon)]) return;
    WeaponSpread[At(weapon)] = value;
    WeaponHalfSpread[At(weapon)] = value / 2;
    WeaponStageFlags.spread[At(weapon)][At(stage)] = 1;
}

bool IsMagazineStageTaken(int weapon, int stage) {
    return ValidWeapon(weapon) && stage >= 0 && stage < kWeaponStageCount &&
           WeaponStageFlags.magazine[At(weapon)][At(stage)] != 0;
}

bool IsSpreadStageTaken(int weapon, int stage) {
    return ValidWeapon(weapon) && stage >= 0 && stage < kWeaponStageCount &&
           WeaponStageFlags.spread[At(weapon)][At(stage)] != 0;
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
    if (NetIsHost || SinglePlayerFlag)
        QueueLocalEvent(CHANGE_STATE, element, kActionExplode, kVanishParam);
    const int code = PickupCode(element);
    if (code < 0 || playerSlot != NormalizePlayerSlot(LocalPlayerSlot)) return;
    int stage = 0;
    if (code >= 2 && code <= 6) {
        AddWeaponClip(code);
        if (CurrentWeapon == kWeaponPistol) RequestWeaponSwitch(code);
    } else if (code >= 7 && code <= 9) {
        AddLevelTime(15 * (code - 6));
    } else if (code == 40 || code == 41 || code == 42) {
        AddLevelTime(code == 40 ? 5 : code == 41 ? 10 : 20);
    } else if (const int w = MagazineWeapon(code, &stage); w != 0) {
        ApplyMagazineUpgrade(w, stage);
    } else if (code >= 30 && code <= 39) {
        ApplySpreadUpgrade(2 + (code - 30) / 2, 1 + (code - 30) % 2);
    } else if (code >= 60 && code <= 64) {
        GiveWeapon(1u << (code - 59));
    }
}

void ApplyCarriedPickup(int carrier, int playerSlot) {
    const int carried = CarriedElementOf(carrier);
    if (carried >= 0) ApplyPickup(carried, playerSlot);
}

bool IsPickupUseless(int carrier) {
    if (!SinglePlayerFlag) return false;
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

void ResetWeaponSpreads() {
    for (int w = 1; w < kWeaponRecordCount; ++w) {
        WeaponSpread[At(w)] = WeaponSpreadTable[At(w)][0];
        WeaponHalfSpread[At(w)] = WeaponSpread[At(w)] / 2;
    }
}

void ClearWeaponStageFlags() {
    WeaponStageFlags = WeaponStageTables{};
}

void ResetWeaponsLevelState() {
    BurstCounter = 0;
    LoopSoundPlaying = 0;
    CurrentWeapon = kWeaponPistol;
    ReloadRequest = 1;
    ShotsFired = 0;
    ShotsHit = 0;
}

void ClearAreaHitCount() {
    AreaHitCount = 0;
}

void ResetFiringState() {
    CurrentWeapon = kWeaponPistol;
    BurstCounter = PatternStep = TriggerParity = 0;
    NextAutoShotTick = 0;
    ShotOffsetX = ShotOffsetY = 0;
    HitThisTrigger.fill(0);
    LoopSoundPlaying = ReloadRequest = DecalArmed = 0;
    LayerShotResult = 0;
    AreaHitCount = 0;
    AreaHitList.fill(0);
    AreaPointMultiplier.fill(0);
    AreaShot = 0;
    ShotFalloff = 0.0f;
    ShotHitX = ShotHitY = ShotHitSide = 0;
    LaserFlashFrames = 0;
    ShotsFired = ShotsHit = 0;
    WeaponSwitchDeadline = 0;
}

void ResetWeaponsState() {
    WeaponUpgradeTable = kDefaultWeaponUpgradeTable;
    WeaponSpreadTable = kDefaultWeaponSpreadTable;
    ResetWeaponSpreads();
    ClearWeaponStageFlags();
    ResetFiringState();
    ShotSounds = DefaultShotSoundCalls();
}

void QueueAreaHit(int element, int multiplier) {
    if (AreaHitCount < 0 || AreaHitCount >= kHitTableSize) return;
    AreaHitList[At(AreaHitCount)] = static_cast<int16_t>(element);
    AreaPointMultiplier[At(AreaHitCount)] = static_cast<int16_t>(multiplier);
    AreaHitCount += 1;
}

int ElementInsRecipe(int element) {
    if (!ValidElement(element)) return -1;
    const Element& e = Elements[At(element)];
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return -1;
    const ActorDef& a = ActorDefs[At(e.actorIndex)];
    const int seq = e.sequenceNumber;
    if (seq < 0 || seq >= kInsRecipeCount || seq >= a.InsRecipeCount) return -1;
    return seq;
}

namespace {

// The weapon chooser's input, also while the world is frozen: it opens when the pointer rests
// on the board or on its key; a click or Enter takes the highlighted weapon, the camera keys
// up and down move the highlight, the key again closes it (Esc is the logic step's). Answers
// true on the step whose click took a weapon: that click is no shot.
bool RunWeaponChooserInput() {
    const auto pressed = [](int code) { return LogicInput.keyPressed(code) != 0; };
    if (!WeaponChooserOpen) {
        if (MainMenuShown || DemoActive || LevelStatsActive || HighScoreBoardShown ||
            LevelEndLock || PlayerPaused[NormalizePlayerSlot(LocalPlayerSlot)])
            return false;
        const bool hover = WeaponPanel::HoverTick() == 1;
        if (!hover && !pressed(BoundKey(kKeySlotWeaponChooser))) return false;
        WeaponPanel::Update(kPanelOpenChooser);
        const bool taken = WeaponPanel::commandInProgress == kPanelOpenChooser ||
                           WeaponPanel::deferredCommand == kPanelOpenChooser;
        if (!taken) return false;
        WeaponChooserOpen = 1;
        CameraMotion.EdgeScrollOn = 0;
        if (SinglePlayerFlag) WorldFrozen = 1;
        return false;
    }
    if (MouseButtonPressed(1) || pressed(kKeyEnter) || pressed(kKeyPadEnter)) {
        WeaponPanel::Update(kPanelTakeHighlight);
        LeaveWeaponChooser();
        // The press is the chooser's: the trigger counts as held until it is let go.
        FireInputs[0] = 1;
        FireLatch = 1;
        return true;
    }
    if (pressed(BoundKey(kKeySlotCameraUp))) WeaponPanel::Update(kPanelHighlightNext);
    if (pressed(BoundKey(kKeySlotCameraDown))) WeaponPanel::Update(kPanelHighlightPrev);
    if (pressed(BoundKey(kKeySlotWeaponChooser))) CloseWeaponChooser();
    return false;
}

}  // namespace

void RunWeaponStage() {
    if (RunWeaponChooserInput()) return;
    if (!Frozen()) {
        const bool wanted =
            CurrentWeapon == kWeaponMinigun || (FireInputs[1] && !ReloadLatch) || ReloadRequest;
        if (WeaponPanel::GetAmmo(0) == 0 && wanted && WeaponPanel::GetClips(0) > 0) {
            PlaySlot(SoundsOf(CurrentWeapon).reload, EffectsVolume());
            WeaponPanel::Update(kPanelReload);
        }
        ReloadRequest = 0;
    }
    if (WeaponChooserOpen || MainMenuShown || DemoActive || LevelStatsActive || HighScoreBoardShown)
        return;
    FireBlock();
}

void RunTriggerLatches() {
    FireLatch = FireInputs[0] != 0 ? 1 : 0;
    if (!FireInputs[0] && LoopSoundPlaying) StopWeaponSound(CurrentWeapon);
    if (CurrentWeapon == kWeaponSubMachineGun || CurrentWeapon == kWeaponMinigun) {
        if (WeaponPanel::GetAmmo(0) > 0) {
            if (static_cast<int64_t>(GameTick) > NextAutoShotTick) FireLatch = 0;
        } else if (LoopSoundPlaying) {
            StopWeaponSound(CurrentWeapon);
            PlaySlot(SoundsOf(CurrentWeapon).empty, EffectsVolume());
        }
    }
    ReloadLatch = FireInputs[1] != 0 ? 1 : 0;
}

int MinigunShotFrequency() {
    // A rate of 8 or more would stop or reverse the sound: the sample's own frequency then.
    const int divisor = 8 - WeaponSpread[kWeaponMinigun];
    return divisor < 1 ? 0 : 704000 / divisor;
}

void SpreadOffset(int weapon, int* x, int* y) {
    const size_t w = ValidWeapon(weapon) ? At(weapon) : 0;
    const int s = WeaponSpread[w];
    const int h = WeaponHalfSpread[w];
    const int rx = GameRand();
    const int ry = GameRand();
    // A spread of 0 from the tuning file: no offset rather than a division by zero.
    *x = s == 0 ? 0 : rx % s - h;
    *y = s == 0 ? 0 : ry % s - h;
}
