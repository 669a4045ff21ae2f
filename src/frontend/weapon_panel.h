// The weapon panel: the weapon inventory (owned weapons, spare clips, rounds, magazine
// sizes), its board at the bottom left (the current weapon's icon and clip digit), the bullet
// row at the bottom right with its spent cartridges, and the weapon chooser, a column of the
// other weapons' icons that slides in from the left. Driven by one command word per Update
// (one logic step); Draw once per rendered frame. Weapons 1..6; 0 stands for the current one.
// One instance; main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/menu_image.h"
#include "game/weapons.h"

// Commands of Update.
constexpr uint32_t kPanelAnimate = 0;
constexpr uint32_t kPanelHighlightNext = 1;
constexpr uint32_t kPanelHighlightPrev = 2;
constexpr uint32_t kPanelTakeHighlight = 4;
constexpr uint32_t kPanelSlideIn = 0x8000;
constexpr uint32_t kPanelSwitch = 0x10000;
constexpr uint32_t kPanelOpenChooser = 0x20000;
constexpr uint32_t kPanelCloseChooser = 0x40000;
constexpr uint32_t kPanelChoose = 0x80000;   // | weapon
constexpr uint32_t kPanelReload = 0x200000;  // | weapon, 0 the current one

// Results of Update (besides the weapon a take chose).
constexpr int kPanelBoardIn = 1;
constexpr int kPanelSwitched = 2;
constexpr int kPanelChooserOpened = 3;
constexpr int kPanelChooserClosed = 4;
constexpr int kPanelOtherDone = 5;

// State bits.
constexpr uint32_t kPanelChooserOpen = 0x1;
constexpr uint32_t kPanelBoardShown = 0x2;

// Slot 0 the board, kWeaponPistol to kWeaponFlamer the weapons: kWeaponRecordCount slots.
constexpr int kMaxSpareClips = 9;
constexpr int kPanelBulletImages = 7;
constexpr int kPanelMarkers = 32;
constexpr int kPanelBulletFrames = 16;
constexpr int kPanelHoverSteps = 30;
constexpr int kPanelChooserPointerX = 112;  // the pointer highlights only left of this
// HudSpriteTable: icons w - 1, highlighted icons w + 5, digits 12 + clips.
constexpr int kPanelHighlightedIcon = 6;
constexpr int kPanelDigitSprite = 12;
constexpr int kPanelBoardSprite = 249;  // "DECHA.SPR", loaded again at every reset

using WeaponChangedFn = void (*)(int weapon);

struct WeaponSlot {
    uint32_t flags = 0;  // 0x40 the current weapon
    int iconWidth = 0, iconHeight = 0;
    int clips = 0;
    MenuImage icon;
    MenuImage counter;
};

struct WeaponAmmo {
    int rounds = 0;
    int shots = 0;      // fired since the last reload or switch
    int ringStart = 0;  // the bullet image at the left of the row
    // Per bullet image the frame of its spent cartridge (0 none, 1..16); for the laser and
    // the flamer marker 0 counts the rounds used.
    std::array<uint8_t, kPanelMarkers> markers{};
};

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
    static int BulletSpriteBase(int weapon);
    static void Reset(int width, int height, WeaponChangedFn callback);
    static void SelectNext(int weapon);
    static void SelectPrev();
    // 1 when the pointer has rested on the board for more than 30 steps.
    static int HoverTick();
    static void LayoutBullets();
    static void HideBullets();
    static int Update(uint32_t command);
    static void Draw();

private:
    static int Resolve(int weapon);
    static void Highlight(int weapon);
    static int Run(uint32_t command, int result);
    static void MoveBulletRow();
    // The steps of Update.
    static void TransferRound();
    static bool CommandAtRest();
    static bool ReloadFinished();
    static int FinishCommand();  // the command in progress has ended: its answer
    static void HoverChooser();
    static void AnimateBulletRow();
};

struct WeaponPanelState {
    uint32_t deferredCommand = 0;
    uint32_t commandInProgress = 0;
    int screenWidth = 640, screenHeight = 480;
    int highlight = 0;
    int frameCounter = 0;
    int hoverCounter = 0;
    int transferCounter = 0;
    int current = 1;
    int chosen = 0;
    uint32_t stateBits = 0;
    WeaponChangedFn weaponChanged = nullptr;
    std::array<WeaponSlot, kWeaponRecordCount> slots{};
    std::array<int, kWeaponRecordCount> magazineSizes{0, 5, 10, 20, 20, 15, 15};
    std::array<int, kWeaponRecordCount> pendingMagazineSizes{};
    uint32_t availableMask = 1;
    std::array<WeaponAmmo, kWeaponRecordCount> ammo{};
    std::array<MenuImage, kPanelBulletImages> bullets{};
    // Where the pointer was at the chooser's last check.
    int lastPointerX = -1, lastPointerY = -1;
};
extern WeaponPanelState Inventory;
// The panel as the program starts (tests).
void ResetWeaponPanelState();
