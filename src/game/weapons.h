// Weapons and firing: the weapon tables, the fire block of the play step, reloading,
// switching and the pick-ups. Weapons are 1 pistol, 2 shotgun, 3 sub-machine gun, 4 minigun,
// 5 laser, 6 flamer; record 0 of every table stands for no weapon.
#pragma once

#include <array>
#include <cstdint>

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
// Magazine size per upgrade stage.
extern WeaponStageTable WeaponUpgradeTable;
// Spread per stage; the minigun's and the flamer's are rates, stored negated.
extern WeaponStageTable WeaponSpreadTable;
extern const WeaponStageTable kDefaultWeaponUpgradeTable;
extern const WeaponStageTable kDefaultWeaponSpreadTable;

// The spread in force and half of it.
extern std::array<int, kWeaponRecordCount> WeaponSpread;
extern std::array<int, kWeaponRecordCount> WeaponHalfSpread;

using WeaponStageMarks = std::array<std::array<uint8_t, kWeaponStageCount>, kWeaponRecordCount>;
struct WeaponStageTables {
    WeaponStageMarks magazine{};
    WeaponStageMarks spread{};
};
extern WeaponStageTables WeaponStageFlags;

constexpr int kWeaponSoundNameSize = 32;
struct WeaponSounds {
    int shot = -1;
    int empty = -1;
    int reload = -1;
    char shotName[kWeaponSoundNameSize];
    char emptyName[kWeaponSoundNameSize];
    char reloadName[kWeaponSoundNameSize];
};
extern std::array<WeaponSounds, kWeaponRecordCount> WeaponSoundTable;

// Firing state of the play step.
constexpr int kHitTableSize = 1000;
extern int CurrentWeapon;
extern int BurstCounter;
extern int PatternStep;
extern int TriggerParity;
extern int64_t NextAutoShotTick;
extern int ShotOffsetX;
extern int ShotOffsetY;
extern std::array<uint8_t, kHitTableSize> HitThisTrigger;
extern uint8_t LoopSoundPlaying;
extern uint8_t ReloadRequest;
extern uint8_t DecalArmed;
extern int LayerShotResult;
extern int16_t AreaHitCount;
extern std::array<int16_t, kHitTableSize> AreaHitList;
extern int AreaShot;
extern float ShotFalloff;
// What the element hit test answered besides the element.
extern int ShotHitX;
extern int ShotHitY;
extern int ShotHitSide;
extern int LaserFlashFrames;
extern int ShotsFired;
extern int ShotsHit;
extern uint64_t WeaponSwitchDeadline;
// Points multiplier of each queued area hit, beside AreaHitList.
extern std::array<int16_t, kHitTableSize> AreaPointMultiplier;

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

// The weapon stage of the play step: reload and the fire block, then the latches.
void RunWeaponStage();
void RunTriggerLatches();

// The shot sound's frequency of the minigun in Hz; 0 plays the sample's own.
int MinigunShotFrequency();
// One spread offset of weapon w: rand() % S - H, (0, 0) without a spread.
void SpreadOffset(int weapon, int* x, int* y);
