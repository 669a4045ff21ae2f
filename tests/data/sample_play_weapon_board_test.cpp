// The weapon board and the chooser as the sample draws them in play: the current weapon's
// plate at the bottom left with its clip digit in the plate's corner, and, with the chooser
// open, the other weapons' plates in a column at the left, the highlighted one enlarged.
#include <filesystem>

#include "common/build_paths.h"
#include "data/sample_play_fixture.h"
#include "qftool/image_writers.h"
#include "qftool/pak_tool.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> GlobalEntry(const std::string& name) {
    const std::vector<uint8_t> bytes =
        qftool::ReadBytes((fs::path(build_paths::kDataDir) / "global.pak").string());
    for (const qftool::PakListing& l : qftool::ReadPakDirectory(bytes))
        if (l.name == name) return {bytes.begin() + l.offset, bytes.begin() + l.offset + l.size};
    return {};
}

qftool::RgbaImage Picture(const std::string& name) {
    return qftool::ReadSpr(GlobalEntry(name), 0);
}

SpriteFrame* Hud(int n) {
    int w = 0, h = 0;
    return GetHudSprite(n, &w, &h);
}

constexpr const char* kIcons[] = {"PISTOLET", "SHOTGUN", "UZI", "KARABIN", "LASER", "MIOTACZ"};

std::string Icon(int weapon, bool lit) {
    return std::string("GUNS\\") + kIcons[weapon - 1] + (lit ? "1" : "") + ".SPR";
}

}  // namespace

class SampleWeaponBoardTest : public SamplePlayTest {};

TEST_F(SampleWeaponBoardTest, TheBoardShowsTheWeaponAndItsClipsAndTheChooserTheOthers) {
    StartSampleLevel("LEVEL05", 5, 0);
    // As the program starts and then a new game from the menu: the HUD's pictures are loaded,
    // then the panel is reset.
    LoadHudSprites();
    WeaponPanel::Reset(Startup.ScreenWidth, Startup.ScreenHeight, OnWeaponChanged);
    SetWeaponPanelMask();
    Steps(60, Idle());
    // The pistol's plate alone: the pistol shows no clips.
    const WeaponSlot& board = Inventory.slots[0];
    EXPECT_GT(board.iconWidth, 60);
    EXPECT_GT(board.iconHeight, 40);
    EXPECT_EQ(board.icon.picture, Hud(kWeaponPistol - 1));
    EXPECT_GE(board.icon.x, 0);
    EXPECT_EQ(board.icon.y + board.iconHeight, Startup.ScreenHeight - 4);

    for (int w = kWeaponShotgun; w <= kWeaponFlamer; ++w) {
        GiveWeapon(1u << (w - 1));
        for (int k = 0; k < 3; ++k) AddWeaponClip(w);
        Steps(40, Idle());
    }
    SwitchWithKey(kWeaponMinigun, Idle());
    ASSERT_EQ(Weapons.CurrentWeapon, kWeaponMinigun);
    Steps(60, Idle());
    const int clips = WeaponPanel::GetClips(0);
    ASSERT_GT(clips, 0);
    ASSERT_LE(clips, 9);
    EXPECT_EQ(board.icon.picture, Hud(kWeaponMinigun - 1));
    EXPECT_EQ(board.counter.picture, Hud(kPanelDigitSprite + clips));
    // The clip digit sits in the plate's dark corner (16 x 19 pixels at the bottom right).
    const qftool::RgbaImage plate = Picture(Icon(kWeaponMinigun, false));
    const qftool::RgbaImage digit = Picture("CYFRY\\" + std::to_string(clips) + ".SPR");
    ASSERT_EQ(plate.width, board.iconWidth);
    EXPECT_LE(digit.width, 16);
    EXPECT_LE(digit.height, 19);
    const uint8_t* corner = plate.At(plate.width - 16 + digit.width / 2, plate.height - 4);
    const uint8_t* middle = plate.At(plate.width / 2, plate.height - 4);
    EXPECT_LT(corner[0] + corner[1] + corner[2], (middle[0] + middle[1] + middle[2]) / 2)
        << "the corner is dark, so the yellow digit reads";

    // The chooser: every other weapon's plate in the column, within the pointer's reach.
    PlayInput tab = Idle();
    tab.key = BoundKey(kKeySlotWeaponChooser);
    Step(tab);
    Steps(80, Idle());
    ASSERT_TRUE(Inventory.stateBits & 0x1) << "the chooser is open";
    const int lit = Inventory.highlight;
    ASSERT_GT(lit, 0);
    for (int w = kWeaponPistol; w <= kWeaponFlamer; ++w) {
        if (w == kWeaponMinigun) continue;
        SCOPED_TRACE(w);
        const WeaponSlot& slot = Inventory.slots[w];
        EXPECT_EQ(slot.icon.picture, Hud(w - 1 + (w == lit ? kPanelHighlightedIcon : 0)));
        EXPECT_LE(slot.icon.x + slot.iconWidth, 112) << "the pointer picks within 112 pixels";
        EXPECT_GE(slot.icon.y, 0);
        EXPECT_LE(slot.icon.y + slot.iconHeight, Startup.ScreenHeight);
        if (w == lit) {
            const qftool::RgbaImage litPicture = Picture(Icon(w, true));
            EXPECT_GT(litPicture.width, slot.iconWidth) << "the highlight is enlarged";
            EXPECT_GT(litPicture.height, slot.iconHeight);
        }
    }
}
