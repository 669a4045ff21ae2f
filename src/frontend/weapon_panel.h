// The weapon panel: the weapon inventory (owned weapons, spare clips, rounds, magazine
// sizes), its board and the weapon chooser, driven by one command word per logic step.
// Weapons 1..6; 0 stands for the current weapon.
#pragma once

#include <array>
#include <cstdint>

// Commands of Update.
constexpr uint32_t PanelAnimate = 0;
constexpr uint32_t PanelHighlightNext = 1;
constexpr uint32_t PanelHighlightPrev = 2;
constexpr uint32_t PanelTakeHighlight = 4;
constexpr uint32_t PanelSlideIn = 0x8000;
constexpr uint32_t PanelSwitch = 0x10000;
constexpr uint32_t PanelOpenChooser = 0x20000;
constexpr uint32_t PanelCloseChooser = 0x40000;
constexpr uint32_t PanelChoose = 0x80000;   // | weapon
constexpr uint32_t PanelReload = 0x200000;  // | weapon, 0 the current one

constexpr int PanelWeaponCount = 7;  // index 0 unused
constexpr int MaxSpareClips = 9;

using WeaponChangedFn = void (*)(int weapon);

class WeaponPanel {
public:
    static bool IsAvailable(uint32_t bits);
    static void SetAvailable(uint32_t mask);
    static int GetAmmo(int weapon);
    static int GetClips(int weapon);
    static int GetCurrent();
    static void SetNextMagazineSize(int weapon, int size);
    static void SetClips(int weapon, int clips);
    static void Select(int weapon);
    static void Reload(int weapon);
    static void CountShot();
    static void Reset(int width, int height, WeaponChangedFn callback);
    static int Update(uint32_t command);
    static void Draw();

    // The inventory, by weapon.
    static uint32_t deferredCommand;
    static uint32_t commandInProgress;
    static int screenWidth, screenHeight;
    static int highlight;
    static int frameCounter;
    static int transferCounter;
    static int current;
    static int chosen;
    static uint32_t stateBits;  // 0x1 chooser open, 0x2 board shown
    static WeaponChangedFn weaponChanged;
    static std::array<int, PanelWeaponCount> clips;
    static std::array<int, PanelWeaponCount> magazineSizes;
    static std::array<int, PanelWeaponCount> pendingMagazineSizes;
    static uint32_t availableMask;
    static std::array<int, PanelWeaponCount> rounds;
    static std::array<int, PanelWeaponCount> shots;
    static std::array<int, PanelWeaponCount> usedMarker;  // laser and flamer: rounds used

private:
    static int Resolve(int weapon);
    static void SelectNext(int weapon);
    static void SelectPrev();
    static int Run(uint32_t command, int result);
};
