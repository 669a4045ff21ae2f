#include "game/sprite_holders.h"

#include "game/gameplay_assets.h"
#include "game/level_start.h"
#include "game/scene_effects.h"
#include "game/weapons.h"
#include "qftool/image_writers.h"
#include "scene_fixture.h"

namespace {

// Opaque w x h frame files: their width tells which one a sprite shows.
std::vector<uint8_t> FrameFile(int w, int h) {
    qftool::RgbaImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255)};
    qftool::SprOptions options;
    options.encoding = kEncodingRaw;
    return qftool::WriteSpr(image, options);
}
// count files, file k of width base + k.
FrameBuffers Files(int count, int base) {
    FrameBuffers files;
    for (int k = 0; k < count; ++k) files.push_back(FrameFile(base + k, 10));
    return files;
}

class SpriteHolderTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        GameplayAssets.CrosshairFrames = Files(7, 10);
        for (size_t w = 0; w < GameplayAssets.GunFrames.size(); ++w)
            GameplayAssets.GunFrames[w] = Files(8, 20 + 10 * static_cast<int>(w));
        GameplayAssets.FlamerMotionFrames = Files(7, 80);
        MakeCrosshairFrames();
        SpriteHolders.LastCrosshairX = MainWindow.MouseX = 300;
        MainWindow.MouseY = 200;
        StepClocks.GameTick = 1;
        sight_ = AddElement(0, 19, 0xF800, 0, 0);
        Sprites.SpriteTable[sight_]->parallax = 0;
        Sprites.SpriteTable[sight_]->SetHotspot(5, 5);
    }
    void TearDown() override { SceneTest::TearDown(); }
    const Sprite& Sight() const { return *Sprites.SpriteTable[sight_]; }
    int sight_ = 0;
};

TEST_F(SpriteHolderTest, TheCrosshairTiltsWithTheMouseAndReturnsUpright) {
    struct Case {
        int step;  // mouse movement per update
        int updates;
        std::vector<int> lastTilts;  // the tilts after the last updates
    };
    const Case cases[] = {
        {-5, 40, {30, 33, 27, 30}},      // steady left: held near 30
        {+5, 40, {159, 156, 162, 159}},  // steady right: held near 160
        {0, 3, {90, 90, 90}},            // still and upright: stays
    };
    for (const Case& c : cases) {
        SpriteHolders.CrosshairTilt = kCrosshairTiltUpright;
        std::vector<int> tilts;
        for (int i = 0; i < c.updates; ++i) {
            MainWindow.MouseX += c.step;
            SightState(sight_);
            tilts.push_back(SpriteHolders.CrosshairTilt);
        }
        const std::vector<int> last(tilts.end() - static_cast<long>(c.lastTilts.size()),
                                    tilts.end());
        EXPECT_EQ(last, c.lastTilts) << "step " << c.step;
    }
    // Still again: back by 3 an update, snapping to upright inside 85..95.
    SpriteHolders.CrosshairTilt = 72;
    std::vector<int> tilts;
    for (int i = 0; i < 6; ++i) {
        SightState(sight_);
        tilts.push_back(SpriteHolders.CrosshairTilt);
    }
    EXPECT_EQ(tilts, (std::vector<int>{75, 78, 81, 84, 87, 90}));
}

TEST_F(SpriteHolderTest, TheCrosshairShowsTheWeaponsFrameForItsTiltCentredOnTheMouse) {
    struct Case {
        int weapon;
        int tilt;
        int laserFlash;
        int width;  // of the frame shown
        int mirrored;
    };
    const Case cases[] = {
        {kWeaponPistol, 90, 0, 10, 0},   // upright: frame 0
        {kWeaponPistol, 30, 0, 16, 0},   // far left: frame 6
        {kWeaponPistol, 120, 0, 12, 1},  // returning from the right (117): mirrored, frame 2
        {kWeaponShotgun, 90, 0, 20, 0}, {kWeaponSubMachineGun, 90, 0, 30, 0},
        {kWeaponMinigun, 90, 0, 50, 0},  // the minigun's set is the fourth gun set
        {kWeaponLaser, 120, 5, 45, 0},   // laser: its flash frame, never mirrored
        {kWeaponFlamer, 90, 0, 60, 0},   // upright flame: the flamer's own frames
        {kWeaponFlamer, 130, 0, 80, 1},  // tilted: the moving flame, mirrored to the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon * 1000 + c.tilt);
        Weapons.CurrentWeapon = c.weapon;
        SpriteHolders.CrosshairTilt = c.tilt;
        Weapons.LaserFlashFrames = c.laserFlash;
        SpriteHolders.FlameFrameCounter = 0;
        StepClocks.GameTick = 1;  // no flash or flame step on this tick
        SightState(sight_);
        EXPECT_EQ(Rendering.CrosshairSpriteSlot, Sight().frame ? sight_ : -1);
        ASSERT_NE(Sight().frame, nullptr);
        EXPECT_EQ(SpriteFrameWidth(Sight().frame), c.width);
        EXPECT_EQ(Sight().mirrored, c.mirrored);
        // The own hotspot sits on the mouse (mirrored about the frame's width).
        const int hx = c.mirrored ? c.width - 5 : 5;
        EXPECT_EQ(Sight().dstX, MainWindow.MouseX - hx);
        EXPECT_EQ(Sight().dstY, MainWindow.MouseY - 5);
    }
    // The laser flash runs down every fourth tick.
    Weapons.CurrentWeapon = kWeaponLaser;
    Weapons.LaserFlashFrames = 7;
    for (StepClocks.GameTick = 1; StepClocks.GameTick <= 8; ++StepClocks.GameTick)
        SightState(sight_);
    EXPECT_EQ(Weapons.LaserFlashFrames, 5);
}

TEST_F(SpriteHolderTest, TheGunShowsTheWeaponsFlyFrameAndLetsTheCrosshairBeDrawn) {
    for (int slot = 30; slot < 36; ++slot) qftool::PutSceneFrame(slot, 0x07E0, slot - 20, 6);
    const int gun = AddElement(0, 20, 0x001F, 0, 0);
    ActorDef& actor = ActorTables.ActorDefs[ElementTables.Elements[gun].actorIndex];
    actor.FlyFrameCount = 6;
    for (int k = 0; k < 6; ++k) actor.FlyFrames[k] = static_cast<int16_t>(30 + k);
    Sprites.SpriteTable[gun]->parallax = 0;
    for (int weapon = 1; weapon <= 6; ++weapon) {
        Weapons.CurrentWeapon = weapon;
        SightMaskState(gun);
        EXPECT_EQ(SpriteFrameWidth(Sprites.SpriteTable[gun]->frame), 9 + weapon);
    }
    EXPECT_EQ(Rendering.GunSpriteSlot, ElementTables.Elements[gun].spriteIndex);
    EXPECT_EQ(Sprites.SpriteTable[gun]->alphaPart, 0);
    EXPECT_EQ(Rendering.CrosshairShown, 1);
}

TEST_F(SpriteHolderTest, SnowAndSmokeSpritesRegisterOncePerLevel) {
    qftool::PutSceneFrame(40, 0xFFFF, 4, 4);
    qftool::PutSceneFrame(41, 0x8410, 4, 4);
    const int snow = AddElement(50, 21, 0xFFFF, 0, 0);
    const int smoke = AddElement(50, 26, 0x8410, 0, 0);
    const int smoke2 = AddElement(50, 26, 0x8410, 0, 0);
    ActorTables.ActorDefs[ElementTables.Elements[snow].actorIndex].FlyFrameCount = 1;
    ActorTables.ActorDefs[ElementTables.Elements[snow].actorIndex].FlyFrames[0] = 40;
    ActorTables.ActorDefs[ElementTables.Elements[smoke].actorIndex].FlyFrameCount = 1;
    ActorTables.ActorDefs[ElementTables.Elements[smoke].actorIndex].FlyFrames[0] = 41;
    UpdateAllElements();
    EXPECT_EQ(Rendering.SnowOnScene, 1);
    EXPECT_EQ(SceneEffects.SnowSpriteSlot, ElementTables.Elements[snow].spriteIndex);
    EXPECT_EQ(SceneEffects.SnowSpriteFrame, 40);
    EXPECT_EQ(SceneEffects.SmokeSpriteSet, 1);
    EXPECT_EQ(SceneEffects.SmokeSpriteSlot,
              ElementTables.Elements[smoke].spriteIndex);  // the first wins
    EXPECT_EQ(SceneEffects.SmokeFrame, 41);
    EXPECT_EQ(ElementTables.Elements[smoke].active, 0);
    EXPECT_EQ(ElementTables.Elements[smoke2].active, 1);
}

TEST_F(SpriteHolderTest, SmokePuffsDrawFromTheBurnSmokeRegistration) {
    // Frames 60..79: ten ages near, ten far; 80..89 do not exist.
    for (int k = 0; k < 20; ++k)
        qftool::PutSceneFrame(60 + k, static_cast<uint16_t>(0x0841 * (k + 1)), 4, 4);
    const int smoke = AddElement(50, 26, 0xFFFF, 0, 0);
    Sprites.SpriteTable[smoke]->parallax = 0;
    struct Case {
        uint8_t registered;
        int first, depth, life;
        int frame;  // -1: nothing drawn
    };
    const Case cases[] = {
        {0, 60, 30, 9, -1},  // no BURNSMOKE on the level
        {1, 60, 30, 9, 60}, {1, 60, 30, 4, 65}, {1, 60, 30, 0, 69},
        {1, 60, 70, 9, 70}, {1, 60, 70, 0, 79},  // far puffs take the second set
        {1, 70, 70, 9, 70},                      // ... where there is one
        {1, 85, 30, 9, -1},                      // the frame does not exist
    };
    for (const Case& c : cases) {
        SceneEffects.SmokeSpriteSet = c.registered;
        SceneEffects.SmokeSpriteSlot = ElementTables.Elements[smoke].spriteIndex;
        SceneEffects.SmokeFrame = c.first;
        ResetSmokePuffs();
        ASSERT_EQ(SpawnSmokePuff(100, 100, c.depth, true, 0, 0), 1);
        SceneEffects.SmokePuffs[0].life = c.life;
        ASSERT_EQ(LockRenderTarget(), 0);
        ClearView(0x0001);
        UnlockRenderTarget();
        DrawSmokePuffs(100, 0);
        const uint16_t expected =
            c.frame < 0 ? 0x0001 : static_cast<uint16_t>(0x0841 * (c.frame - 60 + 1));
        EXPECT_EQ(ViewPixel(101, 101), expected) << c.first << " " << c.depth << " " << c.life;
    }
}

// The spawner looks for a free puff from where the last search left off: a puff that runs out
// below it, and a reset, must still be found first.
TEST_F(SpriteHolderTest, APuffTakesTheFirstFreeSlotOnceTheTableWasFull) {
    ResetSmokePuffs();
    for (int k = 0; k < kSmokePuffCount; ++k) ASSERT_EQ(SpawnSmokePuff(k, 0, 30, true, 0, 0), 1);
    EXPECT_EQ(SpawnSmokePuff(-1, 0, 30, true, 0, 0), 0);
    // At tick 0 every puff ages: slots 30 and 7 run out, the others live on.
    for (SmokePuff& p : SceneEffects.SmokePuffs) p.life = 5;
    SceneEffects.SmokePuffs[30].life = 0;
    SceneEffects.SmokePuffs[7].life = 0;
    StepClocks.GameTick = 0;
    UpdateSmokePuffs();
    EXPECT_EQ(SpawnSmokePuff(100, 0, 30, true, 0, 0), 1);
    EXPECT_EQ(SpawnSmokePuff(101, 0, 30, true, 0, 0), 1);
    EXPECT_EQ(SpawnSmokePuff(102, 0, 30, true, 0, 0), 0);
    EXPECT_EQ(SceneEffects.SmokePuffs[7].x, 100);
    EXPECT_EQ(SceneEffects.SmokePuffs[30].x, 101);
    ResetSmokePuffs();
    EXPECT_EQ(SpawnSmokePuff(103, 0, 30, true, 0, 0), 1);
    EXPECT_EQ(SceneEffects.SmokePuffs[0].x, 103);
}

}  // namespace
