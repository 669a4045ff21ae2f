// Weapons and firing: the weapon tables, the fire block of the play step, reloading,
// switching and the pick-ups. Weapons are 1 pistol, 2 shotgun, 3 sub-machine gun, 4 minigun,
// 5 laser, 6 flamer; record 0 of every table stands for no weapon.
#pragma once

#include <array>
#include <cstdint>

#include "game/fire_input.h"

constexpr int kWeaponRecordCount = 7;
constexpr int kWeaponStageCount = 3;
constexpr int kWeaponPistol = 1;
constexpr int kWeaponShotgun = 2;
constexpr int kWeaponSubMachineGun = 3;
constexpr int kWeaponMinigun = 4;
constexpr int kWeaponLaser = 5;
constexpr int kWeaponFlamer = 6;

struct WeaponPattern {
    int16_t burstLength = 0;  // extra shots after the first shot of a trigger
    std::array<int16_t, 5> x{};
    std::array<int16_t, 5> y{};
};
extern const std::array<WeaponPattern, kWeaponRecordCount> WeaponPatternTable;

using WeaponStageTable = std::array<std::array<int16_t, kWeaponStageCount>, kWeaponRecordCount>;
extern const WeaponStageTable kDefaultWeaponUpgradeTable;
extern const WeaponStageTable kDefaultWeaponSpreadTable;

using WeaponStageMarks = std::array<std::array<uint8_t, kWeaponStageCount>, kWeaponRecordCount>;
struct WeaponStageTables {
    WeaponStageMarks magazine{};
    WeaponStageMarks spread{};
};

constexpr int kWeaponSoundNameSize = 32;
struct WeaponSounds {
    int shot = -1;
    int empty = -1;
    int reload = -1;
    char shotName[kWeaponSoundNameSize];
    char emptyName[kWeaponSoundNameSize];
    char reloadName[kWeaponSoundNameSize];
};

constexpr int kHitTableSize = 1000;

struct WeaponsState {
    // Magazine size per upgrade stage.
    WeaponStageTable WeaponUpgradeTable = kDefaultWeaponUpgradeTable;
    // Spread per stage; the minigun's and the flamer's are rates, stored negated.
    WeaponStageTable WeaponSpreadTable = kDefaultWeaponSpreadTable;
    // The spread in force and half of it.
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

    // Firing state of the play step.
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
    // What the element hit test answered besides the element.
    int ShotHitX = 0;
    int ShotHitY = 0;
    int ShotHitSide = 0;
    int LaserFlashFrames = 0;
    int ShotsFired = 0;
    int ShotsHit = 0;
    uint64_t WeaponSwitchDeadline = 0;
    // Points multiplier of each queued area hit, beside AreaHitList.
    std::array<int16_t, kHitTableSize> AreaPointMultiplier{};
};
extern WeaponsState Weapons;

// The sound calls of the shot code, replaceable so tests can record them.
struct ShotSoundCalls {
    int (*play)(int slot, int volume, int pan, int frequency);
    void (*stop)(int channel);
};
extern ShotSoundCalls ShotSounds;
ShotSoundCalls DefaultShotSoundCalls();

void RequestWeaponSwitch(int weapon);
void AutoSwitchWeapon();
void PlayWeaponSelectSound(int weapon);
void StopWeaponSound(int weapon);
int WeaponBitToNumber(uint32_t bit);
bool IsWeaponBitOwned(uint32_t bits);
bool IsWeaponOwned(int weapon);
void AddWeaponClip(int weapon);
void GiveWeapon(uint32_t bit);
void ApplyMagazineUpgrade(int weapon, int stage);
void ApplySpreadUpgrade(int weapon, int stage);
bool IsMagazineStageTaken(int weapon, int stage);
bool IsSpreadStageTaken(int weapon, int stage);
void ApplyPickup(int element, int playerSlot);
void ApplyCarriedPickup(int carrier, int playerSlot);
bool IsPickupUseless(int carrier);
void ResetWeaponClips();
void ResetMagazineSizes();
// Every weapon's spread from its stage 0.
void ResetWeaponSpreads();
void ClearWeaponStageFlags();
// The firing state of the play step back to the start-up state: the pistol, no burst, no
// queued hits, no shots counted.
void ResetFiringState();
// Level start, after the switch to the pistol is asked: the pistol in hand and to be
// reloaded, no burst or loop sound, no shot counted.
void ResetWeaponsLevelState();
// Level start, once loaded: no area hit listed.
void ClearAreaHitCount();
// The tables, spreads and stage marks as a new session has them, the firing state, and the
// sound calls to their defaults (tests).
void ResetWeaponsState();

// Appends an area hit; a full list takes nothing more.
void QueueAreaHit(int element, int multiplier);
// The INS recipe of the element's sequence number, or -1 when the actor has none such.
int ElementInsRecipe(int element);

// The weapon stage of the play step on the step's fire input: reload and the fire block, then
// the latches. The click that takes a weapon from the chooser sets the primary fire held: the
// trigger then waits for its release.
void RunWeaponStage(FireInputValues& fire);
void RunTriggerLatches(const FireInputValues& fire);

// The shot sound's frequency of the minigun in Hz; 0 plays the sample's own.
int MinigunShotFrequency();
// One spread offset of weapon w: rand() % S - H, (0, 0) without a spread.
void SpreadOffset(int weapon, int* x, int* y);
