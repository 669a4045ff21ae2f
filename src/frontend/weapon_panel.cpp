#include "frontend/weapon_panel.h"

#include <algorithm>
#include <cstddef>

// minimal until its module lands: the inventory and the command flow; the board, the bullet
// row and the chooser's icons are not drawn, so every animation counts as finished at the
// next Update.
uint32_t WeaponPanel::deferredCommand = 0;
uint32_t WeaponPanel::commandInProgress = 0;
int WeaponPanel::screenWidth = 0;
int WeaponPanel::screenHeight = 0;
int WeaponPanel::highlight = 0;
int WeaponPanel::frameCounter = 0;
int WeaponPanel::transferCounter = 0;
int WeaponPanel::current = 1;
int WeaponPanel::chosen = 0;
uint32_t WeaponPanel::stateBits = 0;
WeaponChangedFn WeaponPanel::weaponChanged = nullptr;
std::array<int, PanelWeaponCount> WeaponPanel::clips{};
std::array<int, PanelWeaponCount> WeaponPanel::magazineSizes{0, 5, 10, 20, 20, 15, 15};
std::array<int, PanelWeaponCount> WeaponPanel::pendingMagazineSizes{};
uint32_t WeaponPanel::availableMask = 1;
std::array<int, PanelWeaponCount> WeaponPanel::rounds{};
std::array<int, PanelWeaponCount> WeaponPanel::shots{};
std::array<int, PanelWeaponCount> WeaponPanel::usedMarker{};

namespace {
constexpr int Pistol = 1;
constexpr int Minigun = 4;
bool IsGauge(int w) { return w == 5 || w == 6; }
size_t At(int w) { return static_cast<size_t>(w); }
}  // namespace

int WeaponPanel::Resolve(int weapon) {
    if (weapon == 0) weapon = current;
    return weapon >= 1 && weapon < PanelWeaponCount ? weapon : -1;
}

bool WeaponPanel::IsAvailable(uint32_t bits) { return (availableMask & bits) != 0; }
void WeaponPanel::SetAvailable(uint32_t mask) { availableMask = mask; }

int WeaponPanel::GetAmmo(int weapon) {
    const int w = Resolve(weapon);
    return w < 0 ? 0 : rounds[At(w)];
}

int WeaponPanel::GetClips(int weapon) {
    const int w = Resolve(weapon);
    return w < 0 ? 0 : clips[At(w)];
}

int WeaponPanel::GetCurrent() { return current; }

void WeaponPanel::SetNextMagazineSize(int weapon, int size) {
    const int w = Resolve(weapon);
    if (w < 0 || w > Minigun) return;
    pendingMagazineSizes[At(w)] = size;
}

void WeaponPanel::SetClips(int weapon, int n) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    clips[At(w)] = std::clamp(n, 0, MaxSpareClips);
}

void WeaponPanel::Select(int weapon) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    shots[At(current)] = 0;
    current = w;
}

void WeaponPanel::Reload(int weapon) {
    const int w = Resolve(weapon);
    if (w < 0) return;
    if (clips[At(w)] <= 0 && w != Pistol) return;
    if (rounds[At(w)] != 0) return;
    if (IsGauge(w) && transferCounter != 0) return;
    // The pistol reloads without using a clip.
    if (w != Pistol) SetClips(w, clips[At(w)] - 1);
    if (pendingMagazineSizes[At(w)] != 0) {
        magazineSizes[At(w)] = pendingMagazineSizes[At(w)];
        pendingMagazineSizes[At(w)] = 0;
    }
    rounds[At(w)] = magazineSizes[At(w)];
    shots[At(w)] = 0;
    usedMarker[At(w)] = 0;
    if (IsGauge(w) && IsGauge(current)) {
        // The gauge fills one round every 4 steps.
        transferCounter = rounds[At(w)];
        rounds[At(w)] = 0;
        usedMarker[At(w)] = transferCounter;
    }
}

void WeaponPanel::CountShot() {
    int& r = rounds[At(current)];
    if (r <= 0) return;
    if (IsGauge(current)) usedMarker[At(current)] += 1;
    shots[At(current)] += 1;
    r -= 1;
}

void WeaponPanel::SelectNext(int weapon) {
    const int from = weapon == 0 ? std::max(highlight, 1) : 1;
    for (int i = from; i < PanelWeaponCount; ++i) {
        if (!IsAvailable(1u << (i - 1))) continue;
        const bool fits = weapon == 0 ? (i != current && i != highlight) : (i == weapon && i != highlight);
        if (!fits) continue;
        highlight = i;
        return;
    }
}

void WeaponPanel::SelectPrev() {
    for (int i = highlight - 1; i >= 1; --i) {
        if (IsAvailable(1u << (i - 1)) && i != current) {
            highlight = i;
            return;
        }
    }
}

void WeaponPanel::Reset(int width, int height, WeaponChangedFn callback) {
    screenWidth = width;
    screenHeight = height;
    stateBits = 0;
    current = 1;
    weaponChanged = callback;
    highlight = 0;
    clips.fill(0);
    rounds.fill(0);
    shots.fill(0);
    usedMarker.fill(0);
    frameCounter = transferCounter = chosen = 0;
    deferredCommand = 0;
    SetClips(1, 1);
    Reload(1);
    Select(1);
    commandInProgress = 0;
    Update(PanelSlideIn);
}

// Step 3 of Update: one command.
int WeaponPanel::Run(uint32_t command, int result) {
    if (command & PanelReload) {
        Reload(static_cast<int>(command & 7));
        commandInProgress = PanelReload;
        return 0;
    }
    if (command & PanelChoose) {
        const int w = static_cast<int>(command & 0xF);
        if (w == current || w < 1 || w >= PanelWeaponCount || !IsAvailable(1u << (w - 1)))
            return result;
        if (stateBits & 0x1) {
            SelectNext(w);
            return result;
        }
        chosen = w;
        command = PanelSwitch;
    }
    if (command == PanelTakeHighlight && (stateBits & 0x1)) {
        chosen = highlight;
        commandInProgress = PanelSwitch;
        result = chosen;
        command = PanelSwitch;
    }
    if (command == PanelHighlightNext && (stateBits & 0x1) && highlight < 6) SelectNext(0);
    if (command == PanelHighlightPrev && (stateBits & 0x1) && highlight > 1) SelectPrev();
    if (command == PanelSlideIn && !(stateBits & 0x2)) commandInProgress = PanelSlideIn;
    if (command == PanelOpenChooser && !(stateBits & 0x1)) {
        bool any = false;
        for (int i = 1; i < PanelWeaponCount; ++i)
            any = any || (i != current && IsAvailable(1u << (i - 1)));
        if (!any) return result;
        highlight = 0;
        commandInProgress = PanelOpenChooser;
    }
    if (command == PanelCloseChooser && (stateBits & 0x1)) commandInProgress = PanelCloseChooser;
    if (command == PanelSwitch && (stateBits & 0x2)) commandInProgress = PanelSwitch;
    return result;
}

int WeaponPanel::Update(uint32_t command) {
    frameCounter += 1;
    if (frameCounter % 4 == 0 && transferCounter > 0) {
        rounds[At(current)] += 1;
        transferCounter -= 1;
        usedMarker[At(current)] -= 1;
    }
    if (commandInProgress != 0) {
        int result = 5;
        switch (commandInProgress) {
        case PanelSlideIn:
            stateBits |= 0x2;
            result = 1;
            break;
        case PanelSwitch:
            stateBits &= ~0x3u;
            if (chosen != 0) {
                rounds[At(current)] += transferCounter;
                transferCounter = 0;
                usedMarker[At(current)] = 0;
                const int w = chosen;
                Select(w);
                if (weaponChanged) weaponChanged(w);
                chosen = 0;
                deferredCommand = PanelSlideIn;
            }
            result = 2;
            break;
        case PanelOpenChooser:
            stateBits |= 0x1;
            SelectNext(0);
            result = 3;
            break;
        case PanelCloseChooser:
            stateBits &= ~0x1u;
            result = 4;
            break;
        default:
            break;
        }
        commandInProgress = 0;
        // A command given on the call that ends the previous one (a reload right after a
        // weapon change) runs now instead of being lost.
        if (deferredCommand == 0) deferredCommand = command;
        if (deferredCommand == 0) return result;
        command = deferredCommand;
        deferredCommand = 0;
        return Run(command, result);
    }
    return Run(command, 0);
}

// minimal until its module lands: no board is drawn.
void WeaponPanel::Draw() {}
