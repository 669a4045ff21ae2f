#include "frontend/weapon_panel.h"

#include <algorithm>
#include <cstddef>

#include "frontend/menu_motion.h"
#include "frontend/menu_text.h"
#include "game/gameplay_assets.h"
#include "platform/window_proc.h"

uint32_t WeaponPanel::deferredCommand = 0;
uint32_t WeaponPanel::commandInProgress = 0;
int WeaponPanel::screenWidth = 640;
int WeaponPanel::screenHeight = 480;
int WeaponPanel::highlight = 0;
int WeaponPanel::frameCounter = 0;
int WeaponPanel::hoverCounter = 0;
int WeaponPanel::transferCounter = 0;
int WeaponPanel::current = 1;
int WeaponPanel::chosen = 0;
uint32_t WeaponPanel::stateBits = 0;
WeaponChangedFn WeaponPanel::weaponChanged = nullptr;
std::array<WeaponSlot, kWeaponRecordCount> WeaponPanel::slots;
std::array<int, kWeaponRecordCount> WeaponPanel::magazineSizes{0, 5, 10, 20, 20, 15, 15};
std::array<int, kWeaponRecordCount> WeaponPanel::pendingMagazineSizes{};
uint32_t WeaponPanel::availableMask = 1;
std::array<WeaponAmmo, kWeaponRecordCount> WeaponPanel::ammo;
std::array<MenuImage, kPanelBulletImages> WeaponPanel::bullets;
int WeaponPanel::lastPointerX = -1, WeaponPanel::lastPointerY = -1;

namespace {

using menu_motion::kPixel;
constexpr uint32_t kCurrentSlot = 0x40;
// The panel's pictures slide in with the full boost.
constexpr uint32_t kFastFromRight = kMenuBoostMask | kMenuFromRight;
constexpr uint32_t kFastFromLeft = kMenuBoostMask | kMenuFromLeft;
constexpr uint32_t kFastFromBelow = kMenuBoostMask | kMenuFromBelow;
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

int WeaponPanel::Resolve(int weapon) {
    if (weapon == 0) weapon = current;
    return weapon >= kWeaponPistol && weapon < kWeaponRecordCount ? weapon : -1;
}

bool WeaponPanel::IsAvailable(uint32_t bits) {
    return (availableMask & bits) != 0;
}
void WeaponPanel::SetAvailable(uint32_t mask) {
    availableMask = mask;
}

int WeaponPanel::GetAmmo(int weapon) {
    const int w = Resolve(weapon);
    return w < 0 ? 0 : ammo[At(w)].rounds;
}

int WeaponPanel::GetClips(int weapon) {
    const int w = Resolve(weapon);
    return w < 0 ? 0 : slots[At(w)].clips;
}

int WeaponPanel::GetCurrent() {
    return current;
}

int WeaponPanel::BulletSpriteBase(int weapon) {
    const int w = std::clamp(weapon, kWeaponPistol, kWeaponFlamer);
    return kFirstBulletSprite + kBulletSpritesPerWeapon * (w - 1);
}

void WeaponPanel::SetNextMagazineSize(int weapon, int size) {
    const int w = Resolve(weapon);
    if (w < 0 || w > kWeaponMinigun) return;
    pendingMagazineSizes[At(w)] = size;
}

void WeaponPanel::SetClips(int weapon, int n) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    slots[At(w)].clips = std::clamp(n, 0, kMaxSpareClips);
    if (w != current) return;
    WeaponSlot& board = slots[0];
    board.clips = slots[At(w)].clips;
    if (Visible(board.counter)) board.counter.SetPicture(kPanelDigitSprite + board.clips, 1);
}

void WeaponPanel::Select(int weapon) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    slots[At(current)].flags &= ~kCurrentSlot;
    ammo[At(current)].shots = 0;
    current = w;
    slots[0].clips = slots[At(w)].clips;
    SpriteSize(w - 1, &slots[0].iconWidth, &slots[0].iconHeight);
    slots[At(w)].flags = kCurrentSlot;
}

void WeaponPanel::Reload(int weapon) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    WeaponAmmo& a = ammo[At(w)];
    // 1. A reload needs a clip (the pistol none) and an empty magazine.
    if (slots[At(w)].clips <= 0 && w != kWeaponPistol) return;
    if (a.rounds != 0) return;
    if (IsGauge(w) && transferCounter != 0) return;
    // 2. The pistol reloads without using a clip.
    if (w != kWeaponPistol) SetClips(w, slots[At(w)].clips - 1);
    // 3. A magazine size tuned meanwhile applies from this reload.
    if (pendingMagazineSizes[At(w)] != 0) {
        magazineSizes[At(w)] = pendingMagazineSizes[At(w)];
        pendingMagazineSizes[At(w)] = 0;
    }
    a.rounds = magazineSizes[At(w)];
    a.shots = 0;
    a.ringStart = 0;
    a.markers[0] = 0;
    // 4. A tuned magazine may be larger than the markers kept.
    if (IsBulletWeapon(w)) {
        std::fill_n(a.markers.begin(), std::clamp(a.rounds, 0, kPanelMarkers), 0);
    } else if (IsGauge(current)) {
        // The gauge fills one round every 4 steps.
        transferCounter = a.rounds;
        a.rounds = 0;
        a.markers[0] = static_cast<uint8_t>(std::clamp(transferCounter, 0, 255));
    }
    // 5. The bullets laid out anew.
    if (IsBulletWeapon(current)) LayoutBullets();
}

void WeaponPanel::CountShot() {
    WeaponAmmo& a = ammo[At(current)];
    if (a.rounds <= 0) return;
    if (IsBulletWeapon(current))
        a.markers[At(a.shots % kPanelBulletImages)] = 1;
    else
        a.markers[0] = static_cast<uint8_t>(a.markers[0] + 1);
    a.shots += 1;
    a.rounds -= 1;
}

void WeaponPanel::LayoutBullets() {
    WeaponAmmo& a = ammo[At(current)];
    const int base = BulletSpriteBase(current);
    int bw = 0, bh = 0;
    SpriteSize(base, &bw, &bh);
    const int n = RowImages(a.rounds);
    a.ringStart = 0;
    if (IsBulletWeapon(current)) {
        int x = screenWidth - n * bw - kEdge;
        for (int i = 0; i < n; ++i) {
            MenuImage& b = bullets[At(i)];
            b.Init(screenWidth, screenHeight);
            b.SetTarget(x, 0, 0, 0);
            b.Show(0, screenHeight - bh + kBulletDrop, kFastFromRight, base);
            b.SetSpeed(4 * kPixel, 3 * kPixel);
            x += bw;
        }
        return;
    }
    const int used = std::clamp(magazineSizes[At(current)] - a.rounds, 0, kPanelBulletFrames - 1);
    a.markers[0] = static_cast<uint8_t>(used);
    MenuImage& gauge = bullets[0];
    gauge.Init(screenWidth, screenHeight);
    gauge.SetTarget(screenWidth - bw - kEdge, 0, 0, 0);
    gauge.Show(0, screenHeight - bh - kEdge, kFastFromRight, base + used);
    gauge.SetSpeed(4 * kPixel, 3 * kPixel);
}

void WeaponPanel::HideBullets() {
    for (MenuImage& b : bullets) {
        if (!Visible(b)) continue;
        b.flags |= kMenuOutDown;
        b.SetSpeed(0, 5 * kPixel);
    }
}

// The highlight moves to weapon: the old one gets its normal picture, the new one the
// enlarged one.
void WeaponPanel::Highlight(int weapon) {
    if (highlight >= kWeaponPistol && highlight < kWeaponRecordCount)
        slots[At(highlight)].icon.SetPicture(highlight - 1, 0);
    highlight = weapon;
    slots[At(weapon)].icon.SetPicture(weapon + kPanelHighlightedIcon - 1, 0);
}

void WeaponPanel::SelectNext(int weapon) {
    // The opening command leaves the highlight at 0: the search starts at weapon 1.
    const int from = weapon == 0 ? std::max(highlight, 1) : 1;
    for (int i = from; i < kWeaponRecordCount; ++i) {
        if (!IsAvailable(Bit(i))) continue;
        const bool fits =
            weapon == 0 ? (i != current && i != highlight) : (i == weapon && i != highlight);
        if (!fits) continue;
        Highlight(i);
        return;
    }
}

void WeaponPanel::SelectPrev() {
    for (int i = highlight - 1; i >= 1; --i) {
        if (IsAvailable(Bit(i)) && i != current) {
            Highlight(i);
            return;
        }
    }
}

int WeaponPanel::HoverTick() {
    if (slots[0].icon.HitTest(MainWindow.MouseX, MainWindow.MouseY) &&
        !(stateBits & kPanelChooserOpen)) {
        hoverCounter += 1;
        if (hoverCounter > kPanelHoverSteps) {
            hoverCounter = 0;
            return 1;
        }
        return 0;
    }
    hoverCounter = 0;
    return 0;
}

void WeaponPanel::Reset(int width, int height, WeaponChangedFn callback) {
    screenWidth = width;
    screenHeight = height;
    stateBits = 0;
    current = 1;
    weaponChanged = callback;
    ReloadHudSprite(kPanelBoardSprite);
    highlight = 0;
    for (int w = 0; w < kWeaponRecordCount; ++w) {
        WeaponSlot& s = slots[At(w)];
        // Nothing of an earlier game or display stays on screen.
        s.icon.Init(width, height);
        s.counter.Init(width, height);
        if (w == 0) continue;
        SpriteSize(w - 1, &s.iconWidth, &s.iconHeight);
        s.clips = 0;
        s.flags = 0;
        ammo[At(w)] = WeaponAmmo{};
    }
    for (MenuImage& b : bullets) {
        b.Init(width, height);
    }
    frameCounter = hoverCounter = transferCounter = chosen = 0;
    deferredCommand = 0;
    SetClips(1, 1);
    Reload(1);
    Select(1);
    commandInProgress = 0;
    Update(kPanelSlideIn);
}

// Step 3 of Update: one command; answers the call's result.
int WeaponPanel::Run(uint32_t command, int result) {
    if (command & kPanelReload) {
        // Weapon 7 has no slot: it reloads nothing and starts nothing.
        const int w = static_cast<int>(command & 7);
        if (w >= kWeaponRecordCount) return result;
        Reload(w);
        commandInProgress = kPanelReload;
        return -1;  // the call ends here with 0
    }
    if (command & kPanelChoose) {
        const int w = static_cast<int>(command & 0xF);
        if (w < 1 || w >= kWeaponRecordCount || w == current || !IsAvailable(Bit(w))) return result;
        if (stateBits & kPanelChooserOpen) {
            SelectNext(w);
            return result;
        }
        chosen = w;
        command = kPanelSwitch;
    }
    if (command == kPanelTakeHighlight && (stateBits & kPanelChooserOpen)) {
        chosen = highlight;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (!IsAvailable(Bit(i))) continue;
            slots[At(i)].icon.SetSpeed(5 * kPixel, 5 * kPixel);
            slots[At(i)].icon.flags |= kMenuOutLeft;
        }
        commandInProgress = kPanelSwitch;
        command = kPanelSwitch;
        result = chosen;
    }
    if (command == kPanelHighlightNext && (stateBits & kPanelChooserOpen) && highlight < 6)
        SelectNext(0);
    if (command == kPanelHighlightPrev && (stateBits & kPanelChooserOpen) && highlight > 1)
        SelectPrev();
    if (command == kPanelSlideIn && !(stateBits & kPanelBoardShown)) {
        WeaponSlot& board = slots[0];
        board.icon.Init(screenWidth, screenHeight);
        board.icon.SetTarget(0, screenHeight - board.iconHeight - kBoardLift, 0, 0);
        board.icon.Show(kBoardX, 0, kFastFromBelow, current - 1);
        board.icon.SetSpeed(4 * kPixel, 4 * kPixel);
        board.counter.Init(screenWidth, screenHeight);
        board.counter.Show(board.iconWidth - kBoardDigitBack, 0, kFastFromBelow,
                           kPanelDigitSprite + board.clips);
        commandInProgress = kPanelSlideIn;
    }
    if (command == kPanelOpenChooser && !(stateBits & kPanelChooserOpen)) {
        int f = 0, count = 0;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (i == current || !IsAvailable(Bit(i))) continue;
            f += slots[At(i)].iconHeight;
            count += 1;
        }
        if (count == 0) return result;
        int y = screenHeight - (screenHeight - f) / 2;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (i == current || !IsAvailable(Bit(i))) continue;
            WeaponSlot& s = slots[At(i)];
            y -= s.iconHeight;
            s.icon.Init(screenWidth, screenHeight);
            if (i == kWeaponPistol)
                s.icon.SetTarget(kPistolColumnX, 0, 0, 0);
            else
                s.icon.SetTarget(0, 0, kColumnDelay, 0);
            s.icon.Show(0, y, kFastFromLeft, i - 1);
            s.icon.SetSpeed(4 * kPixel, 3 * kPixel);
            s.counter.Init(screenWidth, screenHeight);
            s.counter.Show(0, y, kFastFromLeft, kPanelDigitSprite + s.clips);
        }
        highlight = 0;
        commandInProgress = kPanelOpenChooser;
    }
    if (command == kPanelCloseChooser && (stateBits & kPanelChooserOpen)) {
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (!IsAvailable(Bit(i))) continue;
            slots[At(i)].icon.SetSpeed(5 * kPixel, 5 * kPixel);
            slots[At(i)].icon.flags |= kMenuOutLeft;
        }
        commandInProgress = kPanelCloseChooser;
    }
    if (command == kPanelSwitch && (stateBits & kPanelBoardShown)) {
        HideBullets();
        slots[0].icon.flags |= kMenuOutLeft;
        commandInProgress = kPanelSwitch;
    }
    return result;
}

// A spent cartridge has finished while rounds remain beyond the row: the row moves one place
// left and the image that left it comes back at its right end.
void WeaponPanel::MoveBulletRow() {
    WeaponAmmo& a = ammo[At(current)];
    const int s = a.ringStart;
    const auto image = [&](int k) -> MenuImage& {
        return bullets[At((s + k) % kPanelBulletImages)];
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
    x += last.width;
    MenuImage& back = image(0);
    const int y = last.y;
    back.Init(screenWidth, screenHeight);
    back.SetTarget(x, 0, 0, 0);
    back.Show(0, y, kFastFromRight, BulletSpriteBase(current));
    back.SetSpeed(4 * kPixel, 3 * kPixel);
    a.ringStart = (s + 1) % kPanelBulletImages;
    a.markers[At(s)] = 0;
}

void WeaponPanel::TransferRound() {
    if (frameCounter % kTransferEvery != 0 || transferCounter <= 0) return;
    WeaponAmmo& a = ammo[At(current)];
    a.rounds += 1;
    transferCounter -= 1;
    if (a.markers[0] > 0) a.markers[0] = static_cast<uint8_t>(a.markers[0] - 1);
    if (transferCounter == 0) bullets[0].SetPicture(BulletSpriteBase(current), 0);
}

bool WeaponPanel::CommandAtRest() {
    if (commandInProgress == kPanelOpenChooser || commandInProgress == kPanelCloseChooser) {
        for (int i = 1; i < kWeaponRecordCount; ++i)
            if (i != current && IsAvailable(Bit(i)) && Moving(slots[At(i)].icon)) return false;
        return true;
    }
    return !Moving(slots[0].icon);
}

bool WeaponPanel::ReloadFinished() {
    const int n = RowImages(ammo[At(current)].rounds);
    int resting = 0;
    for (int k = 0; k < n; ++k) resting += Moving(bullets[At(k)]) ? 0 : 1;
    return resting >= n - 1;
}

int WeaponPanel::FinishCommand() {
    int result = kPanelOtherDone;
    switch (commandInProgress) {
        case kPanelSlideIn:
            stateBits |= kPanelBoardShown;
            result = kPanelBoardIn;
            break;
        case kPanelSwitch:
            stateBits &= ~(kPanelChooserOpen | kPanelBoardShown);
            if (chosen != 0) {
                ammo[At(current)].rounds += transferCounter;
                transferCounter = 0;
                ammo[At(current)].markers.fill(0);
                const int w = chosen;
                Select(w);
                if (weaponChanged) weaponChanged(w);
                chosen = 0;
                LayoutBullets();
                deferredCommand = kPanelSlideIn;
            }
            result = kPanelSwitched;
            break;
        case kPanelOpenChooser:
            stateBits |= kPanelChooserOpen;
            SelectNext(0);
            result = kPanelChooserOpened;
            break;
        case kPanelCloseChooser:
            stateBits &= ~kPanelChooserOpen;
            result = kPanelChooserClosed;
            break;
        default:
            break;
    }
    commandInProgress = 0;
    return result;
}

void WeaponPanel::HoverChooser() {
    if (MainWindow.MouseX < kPanelChooserPointerX && (stateBits & kPanelChooserOpen)) {
        const bool moved = MainWindow.MouseX != lastPointerX || MainWindow.MouseY != lastPointerY;
        for (int i = 1; i < kWeaponRecordCount; ++i) {
            if (i == current || i == highlight || !IsAvailable(Bit(i))) continue;
            if (commandInProgress != 0 || !moved) continue;
            if (!slots[At(i)].icon.HitTest(MainWindow.MouseX, MainWindow.MouseY)) continue;
            Highlight(i);
        }
    }
    lastPointerX = MainWindow.MouseX;
    lastPointerY = MainWindow.MouseY;
}

void WeaponPanel::AnimateBulletRow() {
    WeaponAmmo& a = ammo[At(current)];
    const int base = BulletSpriteBase(current);
    for (int k = 0; k < kPanelBulletImages; ++k) {
        MenuImage& b = bullets[At(k)];
        uint8_t& marker = a.markers[At(k)];
        if (marker == 0 || !Visible(b) || frameCounter % 2 != 0) continue;
        if (!IsBulletWeapon(current)) {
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
        for (int j = 0; j < kPanelBulletImages; ++j)
            t += a.markers[At(j)] >= 1 && a.markers[At(j)] <= kPanelBulletFrames - 1 ? 1 : 0;
        marker = kPanelBulletFrames - 1;
        if (t + a.rounds > kPanelBulletImages - 1) MoveBulletRow();
    }
    for (MenuImage& b : bullets) b.Update();
}

int WeaponPanel::Update(uint32_t command) {
    // 1. A round of the magazine moves over.
    frameCounter += 1;
    TransferRound();

    // 2. The command in progress: a new one waits while it moves; when it rests it ends.
    int result = 0;
    bool run = commandInProgress == 0;
    if (commandInProgress != 0) {
        const bool rest = CommandAtRest();
        const bool finished = rest && (commandInProgress != kPanelReload || ReloadFinished());
        if (!rest) {
            if (command != 0 && deferredCommand == 0) deferredCommand = command;
        } else if (!finished) {
            run = true;  // the reload's bullets still slide: the call goes on with its command
        } else {
            result = FinishCommand();
            // A command given on the call that ends the previous one (a reload right after a
            // weapon change) runs now instead of being lost.
            if (deferredCommand == 0) deferredCommand = command;
            if (deferredCommand == 0) return result;
            command = deferredCommand;
            deferredCommand = 0;
            run = true;
        }
    }

    // 3. The command runs unless one in progress holds it back.
    if (run) {
        result = Run(command, result);
        if (result < 0) return 0;
    }

    // 4. The pointer over the open chooser.
    HoverChooser();

    // 5. Every shown icon and counter moves.
    slots[0].icon.Update();
    slots[0].counter.Update();
    for (int i = 1; i < kWeaponRecordCount; ++i) {
        if (!IsAvailable(Bit(i))) continue;
        slots[At(i)].icon.Update();
        slots[At(i)].counter.Update();
    }

    // 6. The bullet row.
    AnimateBulletRow();
    return result;
}

void WeaponPanel::Draw() {
    for (int i = 0; i < kWeaponRecordCount; ++i) {
        WeaponSlot& s = slots[At(i)];
        s.icon.Draw();
        const bool digit =
            i == 0 ? current != kWeaponPistol : i != kWeaponPistol && IsAvailable(Bit(i));
        if (!digit || !Visible(s.icon)) continue;
        s.counter.x = s.icon.x + s.iconWidth - kDigitRight;
        s.counter.y = s.icon.y + s.iconHeight - kDigitUp;
        s.counter.Draw();
    }
    const WeaponAmmo& a = ammo[At(current)];
    const MenuImage& first = bullets[At(a.ringStart)];
    for (int k = 0; k < kPanelBulletImages; ++k) {
        const int b = (a.ringStart + k) % kPanelBulletImages;
        MenuImage& image = bullets[At(b)];
        if (b != a.ringStart && Visible(image) && Visible(first)) {
            image.x = first.x + k * image.width;
            if (image.x < screenWidth + image.marginX - image.width) image.Draw();
            continue;
        }
        image.Draw();
    }
}
