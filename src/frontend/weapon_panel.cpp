/*
 * Keeps the rounds and clips of the player's weapons and animates the board at the bottom left,
 * the chooser column at the left and the bullet row or gauge at the bottom right. Everything lives
 * in Inventory: entry 0 of its slots is the board, which mirrors the current weapon, and the later
 * entries are the weapons. Update advances one step and takes a command through Run, which starts
 * the motions, CommandAtRest, which waits for them, and FinishCommand, which changes the state and
 * gives the result. A command given meanwhile waits in a single place. Reset comes first, since it
 * gives the images their screen size.
 */
#include "frontend/weapon_panel.h"

#include <algorithm>
#include <cstddef>

#include "frontend/menu_motion.h"
#include "frontend/menu_text.h"
#include "game/gameplay_assets.h"
#include "platform/window_proc.h"

// Ammo, clips and magazine sizes are indexed by weapon number, but there is one set of bullet
// images, which belongs to the current weapon; a weapon change therefore has to lay them out
// again.
WeaponPanelState Inventory;

void ResetWeaponPanelState() {
    Inventory = WeaponPanelState{};
}

namespace {

using menu_motion::kPixel;
// Marks the selected weapon in its slot's flags; Select takes it from the old weapon and gives it
// to the new one.
constexpr uint32_t kCurrentSlot = 0x40;
// The panel's pictures slide in with the full boost.
constexpr uint32_t kFastFromRight = kMenuBoostMask | kMenuFromRight;
constexpr uint32_t kFastFromLeft = kMenuBoostMask | kMenuFromLeft;
constexpr uint32_t kFastFromBelow = kMenuBoostMask | kMenuFromBelow;
// Each weapon has a block of 21 sprites: first the whole cartridge or full gauge, then the frames
// of a spent cartridge or of a gauge growing emptier.
constexpr int kFirstBulletSprite = 22;
constexpr int kBulletSpritesPerWeapon = 21;
constexpr int kEdge = 10;       // the bullet row's distance from the right edge
constexpr int kBulletDrop = 4;  // bullets stand this far into the bottom edge
constexpr int kBoardLift = 4;   // the board's distance from the bottom
constexpr int kBoardX = 4;
constexpr int kBoardDigitBack = 6;
constexpr int kDigitRight = 16, kDigitUp = 19;  // the digit's place in its icon's corner
constexpr int kPistolColumnX = 27;
constexpr int kColumnDelay = 5;
constexpr int kTransferEvery = 4;

bool IsGauge(int w) {
    return w == kWeaponLaser || w == kWeaponFlamer;
}
bool IsBulletWeapon(int w) {
    return w >= kWeaponPistol && w <= kWeaponMinigun;
}
size_t At(int w) {
    return static_cast<size_t>(w);
}
// Weapon 1 is bit 0, so weapon 3 gives 4. Weapon 0, the board, has no bit and must not be passed,
// as the shift would be negative.
uint32_t Bit(int w) {
    return 1u << (w - 1);
}
bool Moving(const MenuImage& m) {
    return (m.flags & kMenuMovingMask) != 0;
}
bool Visible(const MenuImage& m) {
    return (m.flags & kMenuVisible) != 0;
}
void SpriteSize(int sprite, int* w, int* h) {
    GetHudSprite(sprite, w, h);
}
// The images the row can show of a magazine (the markers are per image, at most 32 kept).
int RowImages(int rounds) {
    return std::clamp(rounds, 0, kPanelBulletImages);
}

}  // namespace

// Weapon 0 stands for the current weapon. Numbers without a record give -1, which the callers test
// before they index an array.
int WeaponPanel::Resolve(int weapon) {
    if (weapon == 0) weapon = Inventory.current;
    return weapon >= kWeaponPistol && weapon < kWeaponRecordCount ? weapon : -1;
}

bool WeaponPanel::IsAvailable(uint32_t bits) {
    return (Inventory.availableMask & bits) != 0;
}
void WeaponPanel::SetAvailable(uint32_t mask) {
    Inventory.availableMask = mask;
}

// While a gauge refills, this counts the rounds moved over so far; those still in transferCounter
// are not included.
int WeaponPanel::GetAmmo(int weapon) {
    const int w = Resolve(weapon);
    return w < 0 ? 0 : Inventory.ammo[At(w)].rounds;
}

int WeaponPanel::GetClips(int weapon) {
    const int w = Resolve(weapon);
    return w < 0 ? 0 : Inventory.slots[At(w)].clips;
}

int WeaponPanel::GetCurrent() {
    return Inventory.current;
}

// Weapon 3, for example, starts at 22 + 21 * 2 = 64. Numbers outside the range are clamped to the
// nearest weapon.
int WeaponPanel::BulletSpriteBase(int weapon) {
    const int w = std::clamp(weapon, kWeaponPistol, kWeaponFlamer);
    return kFirstBulletSprite + kBulletSpritesPerWeapon * (w - 1);
}

// The size waits here until Reload takes it over, so the magazine in use keeps its rounds. Zero
// means that nothing is pending, and weapons after the minigun are ignored.
void WeaponPanel::SetNextMagazineSize(int weapon, int size) {
    const int w = Resolve(weapon);
    if (w < 0 || w > kWeaponMinigun) return;
    Inventory.pendingMagazineSizes[At(w)] = size;
}

// The count is clamped because it is added to the first digit sprite to choose a picture. For the
// current weapon the board's copy changes too, and its digit at once if it is on screen.
void WeaponPanel::SetClips(int weapon, int n) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    Inventory.slots[At(w)].clips = std::clamp(n, 0, kMaxSpareClips);
    if (w != Inventory.current) return;
    WeaponSlot& board = Inventory.slots[0];
    board.clips = Inventory.slots[At(w)].clips;
    if (Visible(board.counter)) board.counter.SetPicture(kPanelDigitSprite + board.clips, 1);
}

// Changes the data without starting any motion. The board takes over the clips and icon size of
// the new weapon, which the next slide-in and Draw rely on.
void WeaponPanel::Select(int weapon) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    Inventory.slots[At(Inventory.current)].flags &= ~kCurrentSlot;
    // Must happen before current changes: the shot count belongs to the weapon being put away, and
    // its next shot has to start at the first image of a fresh row.
    Inventory.ammo[At(Inventory.current)].shots = 0;
    Inventory.current = w;
    Inventory.slots[0].clips = Inventory.slots[At(w)].clips;
    SpriteSize(w - 1, &Inventory.slots[0].iconWidth, &Inventory.slots[0].iconHeight);
    Inventory.slots[At(w)].flags = kCurrentSlot;
}

void WeaponPanel::Reload(int weapon) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    WeaponAmmo& a = Inventory.ammo[At(w)];
    // 1. A reload needs a clip (the pistol none) and an empty magazine.
    if (Inventory.slots[At(w)].clips <= 0 && w != kWeaponPistol) return;
    // Rounds left in the magazine block the reload, so a clip is not spent while there is still
    // something to fire.
    if (a.rounds != 0) return;
    // A refilling gauge can stand at 0 rounds, before the first one moves over or after it is
    // fired. Without this test a second reload would use up another clip.
    if (IsGauge(w) && Inventory.transferCounter != 0) return;
    // 2. The pistol reloads without using a clip.
    if (w != kWeaponPistol) SetClips(w, Inventory.slots[At(w)].clips - 1);
    // 3. A magazine size tuned meanwhile applies from this reload.
    if (Inventory.pendingMagazineSizes[At(w)] != 0) {
        Inventory.magazineSizes[At(w)] = Inventory.pendingMagazineSizes[At(w)];
        Inventory.pendingMagazineSizes[At(w)] = 0;
    }
    // Shots, ring start and markers go back to zero together, because CountShot finds its image
    // from the shot count and that image must be the front one of the new row.
    a.rounds = Inventory.magazineSizes[At(w)];
    a.shots = 0;
    a.ringStart = 0;
    a.markers[0] = 0;
    // 4. A tuned magazine may be larger than the markers kept.
    if (IsBulletWeapon(w)) {
        std::fill_n(a.markers.begin(), std::clamp(a.rounds, 0, kPanelMarkers), 0);
    } else if (IsGauge(Inventory.current)) {
        // The gauge fills one round every 4 steps.
        Inventory.transferCounter = a.rounds;
        // The magazine starts empty and TransferRound fills it, so just the rounds that have
        // already moved over can be fired. The marker holds the missing rounds, which selects the
        // gauge's picture.
        a.rounds = 0;
        a.markers[0] = static_cast<uint8_t>(std::clamp(Inventory.transferCounter, 0, 255));
    }
    // 5. The bullets laid out anew.
    if (IsBulletWeapon(Inventory.current)) LayoutBullets();
}

// For a bullet weapon the marker of the next image becomes 1, which starts its cartridge animation
// in AnimateBulletRow; the index wraps round with the ring. A gauge instead counts its missing
// rounds in marker 0. With no rounds nothing is counted.
void WeaponPanel::CountShot() {
    WeaponAmmo& a = Inventory.ammo[At(Inventory.current)];
    if (a.rounds <= 0) return;
    if (IsBulletWeapon(Inventory.current))
        a.markers[At(a.shots % kPanelBulletImages)] = 1;
    else
        a.markers[0] = static_cast<uint8_t>(a.markers[0] + 1);
    a.shots += 1;
    a.rounds -= 1;
}

// Builds the images of the current weapon from its rounds. A bullet weapon gets one image per
// round up to the row's limit; a gauge uses image 0 alone, with the frame chosen by the rounds
// used.
void WeaponPanel::LayoutBullets() {
    WeaponAmmo& a = Inventory.ammo[At(Inventory.current)];
    const int base = BulletSpriteBase(Inventory.current);
    int bw = 0, bh = 0;
    SpriteSize(base, &bw, &bh);
    const int n = RowImages(a.rounds);
    a.ringStart = 0;
    if (IsBulletWeapon(Inventory.current)) {
        // The row ends 10 pixels before the right edge: at width 640, ten bullets 8 wide start at
        // 640 - 80 - 10 = 550.
        int x = Inventory.screenWidth - n * bw - kEdge;
        for (int i = 0; i < n; ++i) {
            MenuImage& b = Inventory.bullets[At(i)];
            b.Init(Inventory.screenWidth, Inventory.screenHeight);
            b.SetTarget(x, 0, 0, 0);
            b.Show(0, Inventory.screenHeight - bh + kBulletDrop, kFastFromRight, base);
            b.SetSpeed(4 * kPixel, 3 * kPixel);
            x += bw;
        }
        return;
    }
    // With a magazine of 20 and 15 rounds left the gauge shows frame 5; a larger use stops at the
    // last frame, so the picture stays within the weapon's block.
    const int used = std::clamp(Inventory.magazineSizes[At(Inventory.current)] - a.rounds, 0,
                                kPanelBulletFrames - 1);
    a.markers[0] = static_cast<uint8_t>(used);
    MenuImage& gauge = Inventory.bullets[0];
    gauge.Init(Inventory.screenWidth, Inventory.screenHeight);
    gauge.SetTarget(Inventory.screenWidth - bw - kEdge, 0, 0, 0);
    gauge.Show(0, Inventory.screenHeight - bh - kEdge, kFastFromRight, base + used);
    gauge.SetSpeed(4 * kPixel, 3 * kPixel);
}

// No command waits for this motion: CommandAtRest watches the board's icon for a switch, and
// LayoutBullets initialises again the images it needs.
void WeaponPanel::HideBullets() {
    for (MenuImage& b : Inventory.bullets) {
        if (!Visible(b)) continue;
        b.flags |= kMenuOutDown;
        b.SetSpeed(0, 5 * kPixel);
    }
}

// The highlight moves to weapon: the old one gets its normal picture, the new one the
// enlarged one.
void WeaponPanel::Highlight(int weapon) {
    // Just after the chooser opens the highlight is 0, so there is no old icon to restore.
    if (Inventory.highlight >= kWeaponPistol && Inventory.highlight < kWeaponRecordCount)
        Inventory.slots[At(Inventory.highlight)].icon.SetPicture(Inventory.highlight - 1, 0);
    Inventory.highlight = weapon;
    Inventory.slots[At(weapon)].icon.SetPicture(weapon + kPanelHighlightedIcon - 1, 0);
}

// With 0 it looks upwards from the highlight, skipping the current weapon, which is not in the
// column. With a number it highlights just that weapon. There is no wrap: if nothing fits, the
// highlight stays.
void WeaponPanel::SelectNext(int weapon) {
    // The opening command leaves the highlight at 0: the search starts at weapon 1.
    const int from = weapon == 0 ? std::max(Inventory.highlight, 1) : 1;
    for (int i = from; i < kWeaponRecordCount; ++i) {
        if (!IsAvailable(Bit(i))) continue;
        const bool fits = weapon == 0 ? (i != Inventory.current && i != Inventory.highlight)
                                      : (i == weapon && i != Inventory.highlight);
        if (!fits) continue;
        Highlight(i);
        return;
    }
}

void WeaponPanel::SelectPrev() {
    for (int i = Inventory.highlight - 1; i >= 1; --i) {
        if (IsAvailable(Bit(i)) && i != Inventory.current) {
            Highlight(i);
            return;
        }
    }
}

// Answers 1 once the pointer has stayed on the board's icon for more than kPanelHoverSteps calls
// with the chooser closed. Leaving the icon starts the count again, and so does the answer itself.
int WeaponPanel::HoverTick() {
    if (Inventory.slots[0].icon.HitTest(MainWindow.MouseX, MainWindow.MouseY) &&
        !(Inventory.stateBits & kPanelChooserOpen)) {
        Inventory.hoverCounter += 1;
        if (Inventory.hoverCounter > kPanelHoverSteps) {
            Inventory.hoverCounter = 0;
            return 1;
        }
        return 0;
    }
    Inventory.hoverCounter = 0;
    return 0;
}

// Starts a game with the pistol alone loaded and no clips for the others. The availability mask
// and the magazine sizes are kept, and a pending pistol size is applied by the reload below.
void WeaponPanel::Reset(int width, int height, WeaponChangedFn callback) {
    Inventory.screenWidth = width;
    Inventory.screenHeight = height;
    Inventory.stateBits = 0;
    Inventory.current = 1;
    Inventory.weaponChanged = callback;
    ReloadHudSprite(kPanelBoardSprite);
    Inventory.highlight = 0;
    for (int w = 0; w < kWeaponRecordCount; ++w) {
        WeaponSlot& s = Inventory.slots[At(w)];
        // Nothing of an earlier game or display stays on screen.
        s.icon.Init(width, height);
        s.counter.Init(width, height);
        if (w == 0) continue;
        SpriteSize(w - 1, &s.iconWidth, &s.iconHeight);
        s.clips = 0;
        s.flags = 0;
        Inventory.ammo[At(w)] = WeaponAmmo{};
    }
    for (MenuImage& b : Inventory.bullets) {
        b.Init(width, height);
    }
    Inventory.frameCounter = Inventory.hoverCounter = Inventory.transferCounter = Inventory.chosen =
        0;
    Inventory.deferredCommand = 0;
    SetClips(1, 1);
    Reload(1);
    Select(1);
    // Has to be clear before Update, which would otherwise treat the slide-in as a command that
    // must wait.
    Inventory.commandInProgress = 0;
    Update(kPanelSlideIn);
}

// Step 3 of Update: one command; answers the call's result.
int WeaponPanel::Run(uint32_t command, int result) {
    // The reload bit carries the weapon in the low three bits, 0 meaning the current one. It
    // counts as in progress even if Reload refuses, and then ends through the usual path.
    if (command & kPanelReload) {
        // Weapon 7 has no slot: it reloads nothing and starts nothing.
        const int w = static_cast<int>(command & 7);
        if (w >= kWeaponRecordCount) return result;
        Reload(w);
        Inventory.commandInProgress = kPanelReload;
        return -1;  // the call ends here with 0
    }
    if (command & kPanelChoose) {
        const int w = static_cast<int>(command & 0xF);
        if (w < 1 || w >= kWeaponRecordCount || w == Inventory.current || !IsAvailable(Bit(w)))
            return result;
        // With the chooser open the weapon is just highlighted; with it closed the command turns
        // into a switch and is handled further down.
        if (Inventory.stateBits & kPanelChooserOpen) {
            SelectNext(w);
            return result;
        }
        Inventory.chosen = w;
        command = kPanelSwitch;
    }
    // Sends the column away and then falls through to the switch below, which removes the board
    // and bullets. The call answers the chosen weapon at once, before the switch is finished.
    if (command == kPanelTakeHighlight && (Inventory.stateBits & kPanelChooserOpen)) {
        Inventory.chosen = Inventory.highlight;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (!IsAvailable(Bit(i))) continue;
            Inventory.slots[At(i)].icon.SetSpeed(5 * kPixel, 5 * kPixel);
            Inventory.slots[At(i)].icon.flags |= kMenuOutLeft;
        }
        Inventory.commandInProgress = kPanelSwitch;
        command = kPanelSwitch;
        result = Inventory.chosen;
    }
    if (command == kPanelHighlightNext && (Inventory.stateBits & kPanelChooserOpen) &&
        Inventory.highlight < 6)
        SelectNext(0);
    if (command == kPanelHighlightPrev && (Inventory.stateBits & kPanelChooserOpen) &&
        Inventory.highlight > 1)
        SelectPrev();
    // The board shows the weapon current at this moment, so after a change the slide-in has to
    // come after Select.
    if (command == kPanelSlideIn && !(Inventory.stateBits & kPanelBoardShown)) {
        WeaponSlot& board = Inventory.slots[0];
        board.icon.Init(Inventory.screenWidth, Inventory.screenHeight);
        board.icon.SetTarget(0, Inventory.screenHeight - board.iconHeight - kBoardLift, 0, 0);
        board.icon.Show(kBoardX, 0, kFastFromBelow, Inventory.current - 1);
        board.icon.SetSpeed(4 * kPixel, 4 * kPixel);
        board.counter.Init(Inventory.screenWidth, Inventory.screenHeight);
        board.counter.Show(board.iconWidth - kBoardDigitBack, 0, kFastFromBelow,
                           kPanelDigitSprite + board.clips);
        Inventory.commandInProgress = kPanelSlideIn;
    }
    if (command == kPanelOpenChooser && !(Inventory.stateBits & kPanelChooserOpen)) {
        int f = 0, count = 0;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (i == Inventory.current || !IsAvailable(Bit(i))) continue;
            f += Inventory.slots[At(i)].iconHeight;
            count += 1;
        }
        // With no other weapon available nothing is started, and the chooser stays closed.
        if (count == 0) return result;
        // This is the bottom of a vertically centred column, filled upwards. At height 480 with
        // three icons 40 high, y starts at 480 - 180 = 300 and the icons stand at 260, 220 and
        // 180, the lowest weapon number at the bottom.
        int y = Inventory.screenHeight - (Inventory.screenHeight - f) / 2;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (i == Inventory.current || !IsAvailable(Bit(i))) continue;
            WeaponSlot& s = Inventory.slots[At(i)];
            y -= s.iconHeight;
            s.icon.Init(Inventory.screenWidth, Inventory.screenHeight);
            if (i == kWeaponPistol)
                s.icon.SetTarget(kPistolColumnX, 0, 0, 0);
            else
                s.icon.SetTarget(0, 0, kColumnDelay, 0);
            s.icon.Show(0, y, kFastFromLeft, i - 1);
            s.icon.SetSpeed(4 * kPixel, 3 * kPixel);
            s.counter.Init(Inventory.screenWidth, Inventory.screenHeight);
            s.counter.Show(0, y, kFastFromLeft, kPanelDigitSprite + s.clips);
        }
        // No icon is highlighted during the slide; FinishCommand picks the first one when the
        // column rests.
        Inventory.highlight = 0;
        Inventory.commandInProgress = kPanelOpenChooser;
    }
    if (command == kPanelCloseChooser && (Inventory.stateBits & kPanelChooserOpen)) {
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (!IsAvailable(Bit(i))) continue;
            Inventory.slots[At(i)].icon.SetSpeed(5 * kPixel, 5 * kPixel);
            Inventory.slots[At(i)].icon.flags |= kMenuOutLeft;
        }
        Inventory.commandInProgress = kPanelCloseChooser;
    }
    // If no weapon was chosen, this merely sends the board and the bullets away; FinishCommand
    // then brings nothing back.
    if (command == kPanelSwitch && (Inventory.stateBits & kPanelBoardShown)) {
        HideBullets();
        Inventory.slots[0].icon.flags |= kMenuOutLeft;
        Inventory.commandInProgress = kPanelSwitch;
    }
    return result;
}

// A spent cartridge has finished while rounds remain beyond the row: the row moves one place
// left and the image that left it comes back at its right end.
void WeaponPanel::MoveBulletRow() {
    WeaponAmmo& a = Inventory.ammo[At(Inventory.current)];
    // The images form a ring that starts at ringStart, so moving the row changes the start and not
    // the order of the array.
    const int s = a.ringStart;
    const auto image = [&](int k) -> MenuImage& {
        return Inventory.bullets[At((s + k) % kPanelBulletImages)];
    };
    const int step = image(1).width;
    int x = 0;
    for (int k = 1; k < kPanelBulletImages; ++k) {
        MenuImage& b = image(k);
        b.flags |= kMenuFromRight;
        b.targetX = b.x - step;
        x = b.targetX;
    }
    MenuImage& last = image(kPanelBulletImages - 1);
    // The returning image goes one width to the right of the last one's new target: if that one
    // stood at 600 and is 8 wide, it moves to 592 and the returning image takes 600.
    x += last.width;
    MenuImage& back = image(0);
    const int y = last.y;
    back.Init(Inventory.screenWidth, Inventory.screenHeight);
    back.SetTarget(x, 0, 0, 0);
    back.Show(0, y, kFastFromRight, BulletSpriteBase(Inventory.current));
    back.SetSpeed(4 * kPixel, 3 * kPixel);
    a.ringStart = (s + 1) % kPanelBulletImages;
    // A cleared marker makes the image a whole cartridge again, ready for the shot that comes
    // round to it.
    a.markers[At(s)] = 0;
}

void WeaponPanel::TransferRound() {
    if (Inventory.frameCounter % kTransferEvery != 0 || Inventory.transferCounter <= 0) return;
    WeaponAmmo& a = Inventory.ammo[At(Inventory.current)];
    a.rounds += 1;
    Inventory.transferCounter -= 1;
    if (a.markers[0] > 0) a.markers[0] = static_cast<uint8_t>(a.markers[0] - 1);
    // Once marker 0 has dropped to 0, AnimateBulletRow no longer touches the gauge, so the full
    // picture has to be set here.
    if (Inventory.transferCounter == 0)
        Inventory.bullets[0].SetPicture(BulletSpriteBase(Inventory.current), 0);
}

// The chooser's commands rest when the icons of the column do; the others are judged by the
// board's icon alone.
bool WeaponPanel::CommandAtRest() {
    if (Inventory.commandInProgress == kPanelOpenChooser ||
        Inventory.commandInProgress == kPanelCloseChooser) {
        for (int i = 1; i < kWeaponRecordCount; ++i)
            if (i != Inventory.current && IsAvailable(Bit(i)) &&
                Moving(Inventory.slots[At(i)].icon))
                return false;
        return true;
    }
    return !Moving(Inventory.slots[0].icon);
}

// One image may still be sliding. An empty row, such as a gauge just reloaded, counts as finished
// at once.
bool WeaponPanel::ReloadFinished() {
    const int n = RowImages(Inventory.ammo[At(Inventory.current)].rounds);
    int resting = 0;
    for (int k = 0; k < n; ++k) resting += Moving(Inventory.bullets[At(k)]) ? 0 : 1;
    return resting >= n - 1;
}

// The state bits change here and not when the command starts, so a chooser still sliding in does
// not count as open.
int WeaponPanel::FinishCommand() {
    int result = kPanelOtherDone;
    switch (Inventory.commandInProgress) {
        case kPanelSlideIn:
            Inventory.stateBits |= kPanelBoardShown;
            result = kPanelBoardIn;
            break;
        case kPanelSwitch:
            Inventory.stateBits &= ~(kPanelChooserOpen | kPanelBoardShown);
            if (Inventory.chosen != 0) {
                // The rest of a gauge's refill is credited in one go: with 30 of 100 rounds moved
                // over, the other 70 are added. This must precede Select, while current is still
                // the old weapon.
                Inventory.ammo[At(Inventory.current)].rounds += Inventory.transferCounter;
                Inventory.transferCounter = 0;
                Inventory.ammo[At(Inventory.current)].markers.fill(0);
                const int w = Inventory.chosen;
                Select(w);
                if (Inventory.weaponChanged) Inventory.weaponChanged(w);
                Inventory.chosen = 0;
                LayoutBullets();
                // The new weapon's board follows as a command of its own, which Update picks up in
                // the same call.
                Inventory.deferredCommand = kPanelSlideIn;
            }
            result = kPanelSwitched;
            break;
        case kPanelOpenChooser:
            Inventory.stateBits |= kPanelChooserOpen;
            SelectNext(0);
            result = kPanelChooserOpened;
            break;
        case kPanelCloseChooser:
            Inventory.stateBits &= ~kPanelChooserOpen;
            result = kPanelChooserClosed;
            break;
        default:
            break;
    }
    Inventory.commandInProgress = 0;
    return result;
}

void WeaponPanel::HoverChooser() {
    if (MainWindow.MouseX < kPanelChooserPointerX && (Inventory.stateBits & kPanelChooserOpen)) {
        // A pointer at rest does not count, so it cannot take back a highlight that was moved by
        // command.
        const bool moved = MainWindow.MouseX != Inventory.lastPointerX ||
                           MainWindow.MouseY != Inventory.lastPointerY;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (i == Inventory.current || i == Inventory.highlight || !IsAvailable(Bit(i)))
                continue;
            if (Inventory.commandInProgress != 0 || !moved) continue;
            if (!Inventory.slots[At(i)].icon.HitTest(MainWindow.MouseX, MainWindow.MouseY))
                continue;
            Highlight(i);
        }
    }
    Inventory.lastPointerX = MainWindow.MouseX;
    Inventory.lastPointerY = MainWindow.MouseY;
}

void WeaponPanel::AnimateBulletRow() {
    WeaponAmmo& a = Inventory.ammo[At(Inventory.current)];
    const int base = BulletSpriteBase(Inventory.current);
    for (int k = 0; k < kPanelBulletImages; ++k) {
        MenuImage& b = Inventory.bullets[At(k)];
        uint8_t& marker = a.markers[At(k)];
        // Marker 0 means an untouched cartridge. Pictures change on every second step, and hidden
        // images are passed over, which keeps a finished cartridge from being handled again.
        if (marker == 0 || !Visible(b) || Inventory.frameCounter % 2 != 0) continue;
        if (!IsBulletWeapon(Inventory.current)) {
            b.SetPicture(base + std::min<int>(a.markers[0], kPanelBulletFrames - 1), 0);
            continue;
        }
        marker = static_cast<uint8_t>(marker + 1);
        if (marker < kPanelBulletFrames) {
            b.SetPicture(base + marker, 0);
            continue;
        }
        if (!(b.flags & kMenuOutLeft)) b.flags &= ~(kMenuVisible | kMenuDrawn);
        int t = 0;
        // Counts the other spent images, whether still animating or finished. The row moves if
        // rounds remain that it does not show: with 20 images and 30 rounds, the first shot gives
        // 0 + 29 > 19 and it moves; with 20 rounds, 0 + 19 does not exceed 19 and it stays.
        for (int j = 0; j < kPanelBulletImages; ++j)
            t += a.markers[At(j)] >= 1 && a.markers[At(j)] <= kPanelBulletFrames - 1 ? 1 : 0;
        // Set before MoveBulletRow, which clears the marker of the image it reuses. Without a move
        // the value stays and counts the image as spent.
        marker = kPanelBulletFrames - 1;
        if (t + a.rounds > kPanelBulletImages - 1) MoveBulletRow();
    }
    for (MenuImage& b : Inventory.bullets) b.Update();
}

int WeaponPanel::Update(uint32_t command) {
    // 1. A round of the magazine moves over.
    Inventory.frameCounter += 1;
    TransferRound();

    // 2. The command in progress: a new one waits while it moves; when it rests it ends.
    int result = 0;
    bool run = Inventory.commandInProgress == 0;
    if (Inventory.commandInProgress != 0) {
        const bool rest = CommandAtRest();
        const bool finished =
            rest && (Inventory.commandInProgress != kPanelReload || ReloadFinished());
        if (!rest) {
            // The first command that arrives is kept; later ones are dropped until it has run.
            if (command != 0 && Inventory.deferredCommand == 0) Inventory.deferredCommand = command;
        } else if (!finished) {
            run = true;  // the reload's bullets still slide: the call goes on with its command
        } else {
            result = FinishCommand();
            // A command given on the call that ends the previous one (a reload right after a
            // weapon change) runs now instead of being lost.
            if (Inventory.deferredCommand == 0) Inventory.deferredCommand = command;
            if (Inventory.deferredCommand == 0) return result;
            command = Inventory.deferredCommand;
            Inventory.deferredCommand = 0;
            run = true;
        }
    }

    // 3. The command runs unless one in progress holds it back.
    if (run) {
        // The result of a command that has just ended is passed through Run, so the caller still
        // receives it when another command starts in the same call.
        result = Run(command, result);
        if (result < 0) return 0;
    }

    // 4. The pointer over the open chooser.
    HoverChooser();

    // 5. Every shown icon and counter moves.
    Inventory.slots[0].icon.Update();
    Inventory.slots[0].counter.Update();
    for (int i = 1; i < kWeaponRecordCount; ++i) {
        if (!IsAvailable(Bit(i))) continue;
        Inventory.slots[At(i)].icon.Update();
        Inventory.slots[At(i)].counter.Update();
    }

    // 6. The bullet row.
    AnimateBulletRow();
    return result;
}

void WeaponPanel::Draw() {
    for (int i = 0; i < kWeaponRecordCount; ++i) {
        WeaponSlot& s = Inventory.slots[At(i)];
        s.icon.Draw();
        const bool digit =
            i == 0 ? Inventory.current != kWeaponPistol : i != kWeaponPistol && IsAvailable(Bit(i));
        if (!digit || !Visible(s.icon)) continue;
        // The digit is placed from the icon on every frame and so follows its slide: an icon at x
        // 4 that is 60 wide puts it at 4 + 60 - 16 = 48.
        s.counter.x = s.icon.x + s.iconWidth - kDigitRight;
        s.counter.y = s.icon.y + s.iconHeight - kDigitUp;
        s.counter.Draw();
    }
    const WeaponAmmo& a = Inventory.ammo[At(Inventory.current)];
    const MenuImage& first = Inventory.bullets[At(a.ringStart)];
    for (int k = 0; k < kPanelBulletImages; ++k) {
        const int b = (a.ringStart + k) % kPanelBulletImages;
        MenuImage& image = Inventory.bullets[At(b)];
        if (b != a.ringStart && Visible(image) && Visible(first)) {
            // While the front image is visible the others are placed from it, so the row stays
            // without gaps however far each has slid. An image that would reach past the right
            // edge is left out.
            image.x = first.x + k * image.width;
            if (image.x < Inventory.screenWidth + image.marginX - image.width) image.Draw();
            continue;
        }
        image.Draw();
    }
}
