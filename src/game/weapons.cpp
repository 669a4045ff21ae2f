#include "game/weapons.h"

#include <cstddef>

#include "platform/game_random.h"

const std::array<WeaponPattern, WeaponRecordCount> WeaponPatternTable = {{
    {},
    {0, {}, {}},
    {10, {}, {}},
    {5, {}, {}},
    {16, {0, 30, 0, -30, 0}, {30, 0, -30, 0, 0}},
    {10, {0, -20, 20, 0, 0}, {25, -20, -20, 0, 0}},
    {30, {}, {}},
}};

const WeaponStageTable DefaultWeaponUpgradeTable = {{
    {0, 0, 0}, {5, 10, 15}, {4, 8, 12}, {10, 20, 30}, {20, 30, 40}, {15, 20, 30}, {15, 20, 30},
}};
const WeaponStageTable DefaultWeaponSpreadTable = {{
    {0, 0, 0}, {8, 8, 8}, {30, 40, 50}, {12, 14, 16}, {-8, -6, -4}, {50, 60, 70}, {-50, -30, -15},
}};
WeaponStageTable WeaponUpgradeTable = DefaultWeaponUpgradeTable;
WeaponStageTable WeaponSpreadTable = DefaultWeaponSpreadTable;

std::array<int, WeaponRecordCount> WeaponSpread{0, 8, 30, 12, -8, 50, -50};
std::array<int, WeaponRecordCount> WeaponHalfSpread{0, 4, 15, 6, -4, 25, -25};
WeaponStageTables WeaponStageFlags{};

std::array<WeaponSounds, WeaponRecordCount> WeaponSoundTable = {{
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
std::array<uint8_t, HitTableSize> HitThisTrigger{};
uint8_t LoopSoundPlaying = 0;
uint8_t ReloadRequest = 0;
uint8_t DecalArmed = 0;
int LayerShotResult = 0;
int16_t AreaHitCount = 0;
std::array<int16_t, HitTableSize> AreaHitList{};
int AreaShot = 0;
float ShotFalloff = 0.0f;
int ShotHitX = 0;
int ShotHitY = 0;
int ShotHitSide = 0;
int LaserFlashFrames = 0;
int ShotsFired = 0;
int ShotsHit = 0;
uint64_t WeaponSwitchDeadline = 0;

// minimal until its module lands: nothing fires.
void RequestWeaponSwitch(int) {}
void AutoSwitchWeapon() {}
void PlayWeaponSelectSound(int) {}
void StopWeaponSound(int) {}
int WeaponBitToNumber(uint32_t bit) {
    for (int w = 1; w < WeaponRecordCount; ++w) {
        if (bit == (1u << (w - 1))) return w;
    }
    return 0;
}
bool IsWeaponBitOwned(uint32_t) { return false; }
bool IsWeaponOwned(int) { return false; }
void AddWeaponClip(int) {}
void GiveWeapon(uint32_t) {}
void ApplyMagazineUpgrade(int, int) {}
void ApplySpreadUpgrade(int, int) {}
bool IsMagazineStageTaken(int, int) { return false; }
bool IsSpreadStageTaken(int, int) { return false; }
void ApplyPickup(int, int) {}
void ApplyCarriedPickup(int, int) {}
bool IsPickupUseless(int) { return false; }
void ResetWeaponClips() {}
void ResetMagazineSizes() {}
void ResetWeaponSpreads() {}
void ClearWeaponStageFlags() {}
void RunWeaponStage() {}
void RunTriggerLatches() {}
int MinigunShotFrequency() {
    // A rate of 8 or more would stop or reverse the sound: the sample's own frequency then.
    const int divisor = 8 - WeaponSpread[WeaponMinigun];
    return divisor < 1 ? 0 : 704000 / divisor;
}

void SpreadOffset(int weapon, int* x, int* y) {
    const size_t w = static_cast<size_t>(weapon);
    const int s = WeaponSpread[w];
    const int h = WeaponHalfSpread[w];
    const int rx = GameRand();
    const int ry = GameRand();
    // A spread of 0 from the tuning file: no offset rather than a division by zero.
    *x = s == 0 ? 0 : rx % s - h;
    *y = s == 0 ? 0 : ry % s - h;
}
