// The input is a sequence of weapon panel calls: command words, weapon numbers, masks, clip
// counts, tuned magazine sizes, shots, reloads and pointer positions, each followed by one
// Update and one Draw into the work surface. The first byte leaves one icon frame out (a
// refused frame: zero-sized). Every answer must be one the panel defines, and the inventory
// must stay within its tables.
#include <array>
#include <cstdint>
#include <vector>

#include "../common/hud_frames.h"
#include "frontend/weapon_panel.h"
#include "fuzz_support.h"
#include "graphics/display.h"
#include "platform/window_proc.h"

namespace {

using Reader = fuzz::ByteReader;

int Changes = 0;
void CountChange(int weapon) {
    if (weapon < 1 || weapon > 6) __builtin_trap();
    Changes += 1;
}

void Check(int result) {
    // The results 1..5, or the weapon a take chose (0..6).
    if (result < 0 || result > 6) __builtin_trap();
    const int current = WeaponPanel::GetCurrent();
    if (current < 1 || current > 6) __builtin_trap();
    if (Inventory.highlight < 0 || Inventory.highlight > 6) __builtin_trap();
    for (int w = 0; w <= 6; ++w) {
        const int clips = WeaponPanel::GetClips(w);
        if (clips < 0 || clips > kMaxSpareClips) __builtin_trap();
        const int ring = Inventory.ammo[w].ringStart;
        if (ring < 0 || ring >= kPanelBulletImages) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    if (size > (1 << 12)) return 0;
    static std::vector<uint16_t> surface(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize);
    static std::array<std::vector<uint8_t>, kHudSpriteCount> frames;
    static const bool once = [] {
        hudframes::WritePanelFrames();
        frames = GameplayAssets.HudSpriteTable;
        hudframes::SetUpPictureSprite();
        return true;
    }();
    (void)once;
    Video.RenderTargetPixels = surface.data();
    Video.RenderTargetPitch = kWorkSurfaceSize;
    Video.ViewOffsetX = 192;
    Video.ViewOffsetY = 272;

    Reader in{data, size};
    const uint32_t missing = in.Take(1) % 13;  // 0..11 an icon left out, 12 none
    GameplayAssets.HudSpriteTable = frames;
    if (missing < 12) GameplayAssets.HudSpriteTable[missing].clear();
    MakeHudSpriteFrames();

    MainWindow.MouseX = 320;
    MainWindow.MouseY = 240;
    Inventory.magazineSizes = {0, 5, 10, 20, 20, 15, 15};
    Inventory.pendingMagazineSizes.fill(0);
    WeaponPanel::Reset(640, 480, CountChange);
    WeaponPanel::SetAvailable(0x3F);
    Changes = 0;
    for (int op = 0; op < 600 && in.left > 0; ++op) {
        const uint32_t code = in.Take(1);
        uint32_t command = 0;
        switch (code & 0xF) {
            case 0:
                command = in.Take(4);
                break;
            case 1:
                command = kPanelChoose | (in.Take(1) & 0xF);
                break;
            case 2:
                command = kPanelReload | (in.Take(1) & 7);
                break;
            case 3:
                WeaponPanel::SetAvailable(in.Take(4));
                break;
            case 4: {
                const int w = static_cast<int8_t>(in.Take(1));
                WeaponPanel::SetClips(w, static_cast<int32_t>(in.Take(4)));
                break;
            }
            case 5: {
                const int w = static_cast<int8_t>(in.Take(1));
                // Tuned sizes: any int the tuning file holds, mostly small.
                const int32_t n = static_cast<int32_t>(in.Take(2)) - 0x100;
                WeaponPanel::SetNextMagazineSize(w, n);
                break;
            }
            case 6:
                WeaponPanel::CountShot();
                break;
            case 7:
                WeaponPanel::Reload(static_cast<int8_t>(in.Take(1)));
                break;
            case 8:
                MainWindow.MouseX = static_cast<int16_t>(in.Take(2));
                MainWindow.MouseY = static_cast<int16_t>(in.Take(2));
                break;
            case 9:
                (void)WeaponPanel::HoverTick();
                break;
            case 10:
                command = (code >> 4) & 0x7;  // 0..7: animate, highlight, take
                break;
            case 11:
                command = 0x8000u << ((code >> 4) % 4);  // board, switch, open, close
                break;
            default:
                break;
        }
        Check(WeaponPanel::Update(command));
        WeaponPanel::Draw();
    }
    // A switch calls back once per change at most.
    if (Changes > 600) __builtin_trap();
    return 0;
}
