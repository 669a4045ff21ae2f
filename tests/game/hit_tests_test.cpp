/*
 * Checks what a shot meets, on a null display whose sprites and tiles are built in memory. The
 * early tests ask the element and layer hit tests directly, with targets entered in the draw list
 * and searched from its end. The middle ones run the fire step and count the events, score and
 * decals that one trigger leaves. The last ones follow a decal from its flash over the view to the
 * hole burnt into the tile. Weapon state, decals and draw list are global, so the fixtures and
 * many loops clear them before each case.
 */
#include "game/hit_tests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/gameplay_assets.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "qftool/art.h"
#include "qftool/image_writers.h"
#include "qftool/scene_builder.h"
#include "scene_fixture.h"
#include "sound/positional_sound.h"
#include "sys/video_manual.h"
#include "weapon_fixture.h"

namespace {

// Colours are 16 bits with 5 red, 6 green and 5 blue; Target() adds the element number to the red,
// so each target has its own colour.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;

// Memory sprites and tiles on the null display, with the weapon state of a fresh game.
class HitTest : public SceneTest {
protected:
    // The base comes first and the weapon state and decals are put over it. The sound numbers all
    // differ, so a test can tell from the recorded calls which sound was played.
    void SetUp() override {
        SceneTest::SetUp();
        ResetWeaponState();
        for (ImpactDecal& d : HitTests.ImpactDecals) d = ImpactDecal{};
        HitTests.SplashSound = 40;
        HitTests.RicochetSounds = {41, 42, 43};
    }
    // Undoes SetUp in reverse order; the decals are global and would otherwise take up slots in
    // later tests.
    void TearDown() override {
        RestoreWeaponState();
        for (ImpactDecal& d : HitTests.ImpactDecals) d = ImpactDecal{};
        SceneTest::TearDown();
    }

    // A target of side x side pixels at screen (x, y), drawn last; with hole its left half
    // is transparent.
    static int Target(int x, int y, int depth = 50, int side = 8, bool hole = false,
                      int state = 1) {
        // Read before the element is put into the scene, so it is the index the new one will get.
        // Frame, surface, sprite and actor are derived from it, which keeps the targets apart.
        const int e = ElementTables.ElementCount;
        const int frame = kFirstFrameSlot + e;
        qftool::PutSceneFrame(frame, static_cast<uint16_t>(kRed + e), side, side, hole);
        qftool::PutSceneElement(e, e, frame, state, depth, static_cast<float>(x),
                                static_cast<float>(y), kFirstElementSurface + e, side);
        // Without this the hit test passes over the element, as the skip filter cases show.
        ElementTables.Elements[e].destroyable = 1;
        ElementTables.Elements[e].gunAllow = -1;
        // The hit test goes by this list, and the entry added last counts as the front one.
        // Clearing the scene is followed by a reset of DrawListCount in the loops, or old entries
        // would stay in front.
        HitTests.DrawList[HitTests.DrawListCount++] = static_cast<int16_t>(e);
        return e;
    }

    // The defaults are values that no hit in these tests returns for the element, side and
    // falloff, so an output left unwritten is noticed.
    struct Hit {
        int element = -1, x = 0, y = 0, side = -1;
        float falloff = -1.0f;
    };
    // The default band from 0 to 100 contains the depths the targets here are given.
    static Hit Shoot(int x, int y, int nearDepth = 0, int farDepth = 100) {
        Hit h;
        h.element = HitTestElements(x, y, nearDepth, farDepth, &h.x, &h.y, &h.falloff, &h.side);
        return h;
    }

    // Layer 0 with one 256 x 256 tile (left half transparent) that takes holes.
    static LevelLayer& TileLayer() {
        qftool::PutSceneLayer(0, 60, kBlue, 300, 1, 1, 256, 256, 0, 0, true);
        LevelLayer& L = LayerTables.LevelLayers[0];
        // Without the sign the tile can still be hit but gets no hole.
        L.shootSign = 1;
        return L;
    }
    static int DecalsInUse() {
        int n = 0;
        for (const ImpactDecal& d : HitTests.ImpactDecals) n += d.inUse;
        return n;
    }
};

// Both drawing modes read the same pixels.
class HitTestBothModes : public HitTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        HitTest::SetUp();
        // Set after the base SetUp, so that the mode under test is the one that stays.
        Sprites.SoftwareDrawMode = static_cast<uint8_t>(GetParam());
    }
};

TEST_P(HitTestBothModes, StrictEdgesOfTheRectangle) {
    // The target covers pixels 100 to 107, but its first row and column do not count: 101 and 107
    // hit, 100 and 108 miss.
    Target(100, 100);
    const struct {
        int x, y, element;
    } cases[] = {
        {100, 104, -1}, {104, 100, -1}, {101, 101, 0},
        {107, 107, 0},  {108, 104, -1}, {104, 108, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Shoot(c.x, c.y).element, c.element) << c.x << "," << c.y;
}

TEST_P(HitTestBothModes, FrontFirstAndThroughTheHole) {
    const int far = Target(100, 100, 90);
    const int near = Target(100, 100, 10, 8, true);  // drawn after, so in front
    EXPECT_EQ(Shoot(106, 104).element, near);
    EXPECT_EQ(Shoot(102, 104).element, far);  // the transparent left half
    // Drawn last wins even when it lies farther away.
    HitTests.DrawList[0] = static_cast<int16_t>(near);
    // The list is turned round while the depths stay, so the far target is now the last one drawn.
    HitTests.DrawList[1] = static_cast<int16_t>(far);
    EXPECT_EQ(Shoot(106, 104).element, far);
}

TEST_P(HitTestBothModes, FalloffFromTheCentreAndTheSide) {
    // The centre is (120, 120) and the half side 20. Ten pixels off gives 1 - 10 / 20 = 0.5, and
    // 15 off both ways is already past the reach and gives 0. Weapons 5 and 6 keep 1 anywhere on
    // the target. Side is 0 left of the centre and 1 from the centre on.
    const int e = Target(100, 100, 50, 40);
    const struct {
        int weapon, x, y;
        float falloff;
        int side;
    } cases[] = {
        {1, 120, 120, 1.0f, 1}, {1, 130, 120, 0.5f, 1}, {1, 110, 120, 0.5f, 0},
        {1, 135, 135, 0.0f, 1}, {2, 101, 101, 0.0f, 0}, {5, 135, 135, 1.0f, 1},
        {6, 101, 120, 1.0f, 0},
    };
    for (const auto& c : cases) {
        Weapons.CurrentWeapon = c.weapon;
        const Hit h = Shoot(c.x, c.y);
        ASSERT_EQ(h.element, e) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(h.falloff, c.falloff) << c.weapon << ": " << c.x << "," << c.y;
        EXPECT_EQ(h.side, c.side) << c.x;
        // The point given back is the target's centre, not the place that was shot at.
        EXPECT_EQ(h.x, 120);
        EXPECT_EQ(h.y, 120);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HitTestBothModes, ::testing::Values(0, 1));

TEST_F(HitTest, SkipFilters) {
    // Each row changes one thing against the plain one, which hits, so a miss has one cause. The
    // target lies at depth 50: a band starting at 51 or ending at 49 leaves it out, and one from
    // 50 to 50 still holds it. In state 22 with one loop it is passed over by weapons 2 and 5 but
    // hit by 1.
    const struct {
        const char* what;
        void (*change)(Element&);
        int weapon, nearDepth, farDepth;
        bool hit;
    } cases[] = {
        {"plain", [](Element&) {}, 1, 0, 100, true},
        {"state NOTHING", [](Element& e) { e.actionState = 0; }, 1, 0, 100, false},
        {"inactive", [](Element& e) { e.active = 0; }, 1, 0, 100, false},
        {"not destroyable", [](Element& e) { e.destroyable = 0; }, 1, 0, 100, false},
        {"shot-transparent actor",
         [](Element& e) { ActorTables.ActorDefs[e.actorIndex].ShtTransp = 1; }, 1, 0, 100, false},
        {"nearer than the band", [](Element&) {}, 1, 51, 100, false},
        {"farther than the band", [](Element&) {}, 1, 0, 49, false},
        {"band edges inclusive", [](Element&) {}, 1, 50, 50, true},
        {"invisible sprite", [](Element& e) { Sprites.SpriteTable[e.spriteIndex]->visible = 0; }, 1,
         0, 100, false},
        {"egg of one loop, shotgun",
         [](Element& e) {
             e.actionState = 22;
             e.loopsCount = 1;
         },
         2, 0, 100, false},
        {"egg of one loop, laser",
         [](Element& e) {
             e.actionState = 22;
             e.loopsCount = 1;
         },
         5, 0, 100, false},
        {"egg of one loop, pistol",
         [](Element& e) {
             e.actionState = 22;
             e.loopsCount = 1;
         },
         1, 0, 100, true},
        {"bad sprite index", [](Element& e) { e.spriteIndex = 900; }, 1, 0, 100, false},
    };
    for (const auto& c : cases) {
        qftool::ClearScene();
        HitTests.DrawListCount = 0;
        // Clearing the elements is not relied on for the actor's setting, which one of the rows
        // turns on. The first target after a clear is element 0 and uses actor 0.
        ActorTables.ActorDefs[0].ShtTransp = 0;
        const int e = Target(100, 100);
        c.change(ElementTables.Elements[e]);
        Weapons.CurrentWeapon = c.weapon;
        EXPECT_EQ(Shoot(104, 104, c.nearDepth, c.farDepth).element, c.hit ? e : -1) << c.what;
    }
    // Puts the shared actor table back for the tests that follow.
    ActorTables.ActorDefs[0].ShtTransp = 0;
}

TEST_F(HitTest, FlamerReachByItsRate) {
    Weapons.CurrentWeapon = kWeaponFlamer;
    // This rate sets the three limits below. Each row gives the values that do not count a
    // misleading size: depth mode hits at scale 0.1 up to depth 59, and the rows by scale hit at
    // depth 90.
    Weapons.WeaponSpread[kWeaponFlamer] = -50;
    const struct {
        int state, depth, depthMode;
        float scale;
        bool hit;
    } cases[] = {
        {22, 50, 0, 1.0f, true}, {22, 51, 0, 1.0f, false},  // eggs by depth
        {1, 59, 1, 0.1f, true},  {1, 60, 1, 0.1f, false},   // size groups
        {1, 90, 0, 0.6f, true},  {1, 90, 0, 0.5f, false},   // by scale
    };
    for (const auto& c : cases) {
        qftool::ClearScene();
        HitTests.DrawListCount = 0;
        const int e = Target(100, 100, c.depth, 8, false, c.state);
        ElementTables.Elements[e].depthMode = static_cast<uint8_t>(c.depthMode);
        ElementTables.Elements[e].scale = c.scale;
        EXPECT_EQ(Shoot(104, 104).element, c.hit ? e : -1)
            << c.state << " " << c.depth << " " << c.scale;
    }
}

// The front target is tried first, so it meets the failing lock. It then counts as transparent and
// the shot goes on to the far one, whose lock works again.
TEST_F(HitTest, LockedOutSpriteReadsTransparent) {
    const int far = Target(100, 100, 90);
    Target(100, 100, 10);
    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 1);
    EXPECT_EQ(Shoot(104, 104).element, far);
}

TEST_F(HitTest, WaterAbsorbsTheShotAndSplashesLater) {
    const int e = Target(100, 100);
    ElementTables.Elements[e].destroyable = 0;  // water needs no destroyable
    ElementTables.Elements[e].water = 1;
    // A start tick other than 0, so that the delay has to be measured from the shot.
    StepClocks.GameTick = 1000;
    EXPECT_EQ(Shoot(104, 104).element, -1);
    // The shot itself just notes the splash, for the sound and for the next decal; the sound waits
    // for UpdateSplash.
    EXPECT_EQ(HitTests.SplashPending, 1);
    EXPECT_EQ(HitTests.SplashDecalNext, 1);
    int ticks = 0;
    // The limit of 100 ends the loop should the splash stay pending.
    while (HitTests.SplashPending && ticks < 100) {
        StepClocks.GameTick += 1;
        ++ticks;
        UpdateSplash();
    }
    // The sound comes on the 16th tick after the shot.
    EXPECT_EQ(ticks, 16);
    ASSERT_EQ(SoundPlays(HitTests.SplashSound), 1);
    EXPECT_EQ(SoundRecorder::calls[0].volume, 90);
    EXPECT_EQ(SoundRecorder::calls[0].pan, 127);
}

TEST_F(HitTest, TileHitsArmingAndTheOpaqueRectangle) {
    LevelLayer& L = TileLayer();
    // The tile spans 256 pixels and its left half, up to 127, is transparent. A layer point of 0
    // does not count in either direction, so the first row and column of the tile cannot be hit.
    const struct {
        int x, y, armed, result;
    } cases[] = {
        {200, 100, 1, 1}, {200, 100, 0, 0},  // opaque, but only an armed hit counts
        {50, 100, 1, 0},                     // the transparent left half
        {0, 100, 1, 0},   {200, 0, 1, 0},    // the layer point must be above 0
        {300, 100, 1, 0}, {200, 300, 1, 0},  // beyond the tiles
    };
    for (const auto& c : cases) {
        // Set for every row, because a hit uses the arming up.
        Weapons.DecalArmed = static_cast<uint8_t>(c.armed);
        EXPECT_EQ(HitTestLayerTile(c.x, c.y, 0, 0), c.result) << c.x << "," << c.y;
    }
    // The rectangle starts at (x0, y0) of the cell: pixel (tx - x0, ty - y0) of the surface.
    L.tileX[0][0] = 100;
    // The rectangle now covers 100 to 255 of the cell, and its first pixel is the first one of the
    // surface.
    L.tileWidth[0][0] = 156;
    // The two misses leave the arming in place for the hit that follows them.
    Weapons.DecalArmed = 1;
    EXPECT_EQ(HitTestLayerTile(99, 100, 0, 0), 0);   // left of the rectangle
    EXPECT_EQ(HitTestLayerTile(120, 100, 0, 0), 0);  // surface x 20: transparent
    EXPECT_EQ(HitTestLayerTile(240, 100, 0, 0), 1);  // surface x 140: opaque
    // The scroll position moves the layer point (tenths of a pixel).
    L.tileX[0][0] = 0;
    L.tileWidth[0][0] = 256;
    // -1500 tenths are -150 pixels: screen x 200 becomes 50, in the transparent half, and 300
    // becomes 150, in the opaque one.
    L.scrollX = -1500.0f;
    Weapons.DecalArmed = 1;
    EXPECT_EQ(HitTestLayerTile(200, 100, 0, 0), 0);  // layer x 50
    Weapons.DecalArmed = 1;
    EXPECT_EQ(HitTestLayerTile(300, 100, 0, 0), 1);  // layer x 150
}

TEST_F(HitTest, HoleAndSplashDecalsFromScriptedDraws) {
    TileLayer();
    // 57.9 tenths are 5.79 pixels. The shot at 200 lands at 205.79 and is cut to 205, while the
    // decal keeps the scroll itself cut to 57.
    LayerTables.LevelLayers[0].scrollX = 57.9f;
    LayerTables.LevelLayers[0].scrollY = 0.0f;
    const struct {
        int weapon, force, splashNext;
    } cases[] = {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 1}, {1, 1, 0}};
    for (const auto& c : cases) {
        // With slot 0 free again, each decal can be read from the same place.
        for (ImpactDecal& d : HitTests.ImpactDecals) d.inUse = 0;
        Weapons.CurrentWeapon = c.weapon;
        HitTests.SplashDecalNext = static_cast<uint8_t>(c.splashNext);
        Weapons.DecalArmed = 1;
        // The draws the decal will take, in order.
        const int seed = GameRand();
        // The seed is set twice: once to look at the coming draws, and again to rewind, so that
        // the decal takes the very same ones.
        GameSrand(static_cast<unsigned>(seed));
        // Five is the most a decal takes: a small shotgun hole uses one draw for its size, one for
        // its frame and three for its colour.
        std::vector<int> draws(5);
        for (int& r : draws) r = GameRand();
        GameSrand(static_cast<unsigned>(seed));

        ASSERT_EQ(HitTestLayerTile(200, 100, 0, c.force), 1);
        EXPECT_EQ(Weapons.DecalArmed, 0);
        const ImpactDecal& d = HitTests.ImpactDecals[0];
        ASSERT_EQ(d.inUse, 1);
        EXPECT_EQ(d.layer, 0);
        EXPECT_EQ(d.scrollX, 57);
        EXPECT_EQ(d.shotX, 200);
        EXPECT_EQ(d.shotY, 100);
        EXPECT_EQ(d.id, 2);
        EXPECT_EQ(d.frameCount, 8);
        EXPECT_EQ(d.surfaceSlot, 300);
        EXPECT_EQ(d.tileHeight, 256);
        const int tx = 205;  // 5.79 pixels of scroll, truncated with the shot point
        // A splash has a fixed colour and first frame and its own offset from the shot, so no draw
        // enters its checks.
        if (c.force || c.splashNext) {
            EXPECT_EQ(d.kind, kDecalKindSplash);
            EXPECT_EQ(d.x, tx - 24);
            EXPECT_EQ(d.y, 100 - 10);
            EXPECT_EQ(d.firstFrame, 0);
            EXPECT_EQ(d.large, 0);
            EXPECT_EQ(d.colour, 0x9CD3);
            continue;
        }
        EXPECT_EQ(d.kind, kDecalKindHole);
        EXPECT_EQ(d.x, tx - 21);
        EXPECT_EQ(d.y, 100 - 33);
        // k counts the draws used so far. The size draw is made for the shotgun alone and is used
        // up even when the hole turns out small, so the colour starts at draw 1 for a large hole,
        // 2 for a small shotgun hole and 1 for another weapon.
        size_t k = 0;
        if (c.weapon == kWeaponShotgun && draws[k++] % 4 != 0) {
            EXPECT_EQ(d.large, 1);
            EXPECT_EQ(d.firstFrame, 8);
        } else {
            EXPECT_EQ(d.large, 0);
            // The three small holes start at frames 3, 4 and 5.
            EXPECT_EQ(d.firstFrame, 3 + draws[k++] % 3);
        }
        // Red and green run from 170 to 239, blue from 200 to 249, each cut to the bits its
        // channel has. Draws of 0 give 168, 168 and 200 >> 3 = 25, which packs to 0xAD59. The
        // order of the draws is red, green, blue.
        const int red = (170 + draws[k] % 70) & 0xF8;
        const int green = (170 + draws[k + 1] % 70) & 0xFC;
        const int blue = (200 + draws[k + 2] % 50) >> 3;
        EXPECT_EQ(d.colour, (red << 8) | (green << 3) | blue);
    }
}

TEST_F(HitTest, WhenATileHitLeavesNoDecal) {
    LevelLayer& L = TileLayer();
    // Every row expects the hit to count and the arming to be used up; only the decal may be
    // missing.
    const struct {
        const char* what;
        int weapon, shootSign, freeSlots;
        bool decal;
    } cases[] = {
        {"pistol", 1, 1, 20, true},       {"the layer takes no holes", 1, 0, 20, false},
        {"the flamer", 6, 1, 20, false},  {"all 20 slots in use", 1, 1, 0, false},
        {"the last slot", 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        // The free slots are put at the end: with one free, slot 19 is left and the search has to
        // pass all the others.
        for (int i = 0; i < kImpactDecalCount; ++i)
            HitTests.ImpactDecals[i].inUse = i >= kImpactDecalCount - c.freeSlots ? 0 : 1;
        // Slots filled by hand count as in use too, so the result is taken as a difference.
        const int before = DecalsInUse();
        Weapons.CurrentWeapon = c.weapon;
        L.shootSign = static_cast<uint8_t>(c.shootSign);
        Weapons.DecalArmed = 1;
        EXPECT_EQ(HitTestLayerTile(200, 100, 0, 0), 1) << c.what;  // the hit still counts
        EXPECT_EQ(Weapons.DecalArmed, 0) << c.what;
        EXPECT_EQ(DecalsInUse() - before, c.decal ? 1 : 0) << c.what;
    }
    // The last case has just filled the one free slot, so the table is full and the answer is -1.
    EXPECT_EQ(FindFreeDecalSlot(), -1);
    HitTests.ImpactDecals[7].inUse = 0;
    HitTests.ImpactDecals[12].inUse = 0;
    // Of the two free slots the lower one is given.
    EXPECT_EQ(FindFreeDecalSlot(), 7);
}

// The pixel is opaque and would count, but it cannot be read. The failed lock is reported on the
// error output, the shot misses, and the arming is not used up.
TEST_F(HitTest, LockedOutTileWritesItsLineAndMisses) {
    TileLayer();
    Weapons.DecalArmed = 1;
    sys::NullVideoInjectFault(sys::VideoFault::Lock, sys::kVideoErrGeneric, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(HitTestLayerTile(200, 100, 0, 0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Lock 407"), std::string::npos) << err;
    EXPECT_EQ(Weapons.DecalArmed, 1);
}

// A hit mask of 64 x 64 cells (the tile) with every bit set.
std::vector<uint8_t> FullMask() {
    // Four header bytes and 4096 bits, or 512 bytes, make 516. The header holds the two sizes as
    // 16-bit numbers, low byte first.
    std::vector<uint8_t> m(4 + 64 * 64 / 8, 0xFF);
    m[0] = 64;
    m[1] = 0;
    m[2] = 64;
    m[3] = 0;
    return m;
}

TEST_F(HitTest, WaterAndMetalMasks) {
    LevelLayer& L = TileLayer();
    // The layer keeps plain pointers into these vectors, so they must outlive each hit test and
    // the pointers are cleared at the end of the test.
    std::vector<uint8_t> water = FullMask(), metal = FullMask();
    // Water answers weapon 1 but not 6, metal answers weapon 4 but not 5. With both masks set, one
    // shot gives both the splash and the ricochet.
    const struct {
        int weapon;
        bool water, metal, answer, splash, ricochet;
    } cases[] = {
        {1, true, false, true, true, false}, {6, true, false, false, false, false},
        {4, false, true, true, false, true}, {5, false, true, false, false, false},
        {2, true, true, true, true, true},   {1, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        for (ImpactDecal& d : HitTests.ImpactDecals) d.inUse = 0;
        // Emptied for each row, so that the counts and calls[0] belong to this shot alone.
        SoundRecorder::calls.clear();
        HitTests.SplashPending = HitTests.SplashDecalNext = 0;
        L.waterMaskLoaded = c.water;
        L.waterMask = water.data();
        // The size goes with the pointer: the hit test compares it with what the mask's header
        // asks for.
        LayerTables.WaterMaskSizes[0] = static_cast<uint32_t>(water.size());
        L.metalMaskLoaded = c.metal;
        L.metalMask = metal.data();
        LayerTables.MetalMaskSizes[0] = static_cast<uint32_t>(metal.size());
        Weapons.CurrentWeapon = c.weapon;
        Weapons.DecalArmed = 1;
        // The mouse is far from the shot at x 50, so the pan shows which of the two it follows.
        MainWindow.MouseX = 600;
        EXPECT_EQ(HitTestLayers(50, 100, 0), c.answer) << c.weapon;  // even over clear pixels
        EXPECT_EQ(HitTests.SplashPending, c.splash ? 1 : 0) << c.weapon;
        // One of the three sounds is picked, so the sum is checked and not the single sound.
        const int ricochets = SoundPlays(41) + SoundPlays(42) + SoundPlays(43);
        EXPECT_EQ(ricochets, c.ricochet ? 1 : 0) << c.weapon;
        if (c.ricochet) {
            EXPECT_EQ(SoundRecorder::calls[0].volume, ScaleEffectsVolume(90));
            EXPECT_EQ(SoundRecorder::calls[0].pan, PanFromScreenX(600));
        }
    }
    // The forced decal of a water hit over an opaque pixel is a splash.
    for (ImpactDecal& d : HitTests.ImpactDecals) d.inUse = 0;
    L.waterMaskLoaded = 1;
    L.metalMaskLoaded = 0;
    Weapons.CurrentWeapon = 1;
    // The layer refuses ordinary holes now, so a decal in slot 0 must be the forced one.
    L.shootSign = 0;
    Weapons.DecalArmed = 1;
    EXPECT_TRUE(HitTestLayers(200, 100, 0));
    EXPECT_EQ(HitTests.ImpactDecals[0].inUse, 1);
    EXPECT_EQ(HitTests.ImpactDecals[0].kind, kDecalKindSplash);
    // A mask shorter than its header says is never read.
    LayerTables.WaterMaskSizes[0] = 10;
    // The hit before has used up the arming, so the opaque tile gives no answer of its own. With
    // 10 bytes in place of 516 the mask gives none either.
    EXPECT_FALSE(HitTestLayers(200, 100, 0));
    L.waterMask = L.metalMask = nullptr;
    L.waterMaskLoaded = L.metalMaskLoaded = 0;
}

// The fire step over a scene: what one trigger hits and marks.
class FireAtSceneTest : public HitTest {
protected:
    // Counts the state changes queued locally for one slot, an element or a layer number, with one
    // code.
    static int EventsFor(int slot, int code) {
        int n = 0;
        for (int i = 0; i < GameEvents.LocalQueue.count; ++i) {
            const GameEvent& ev = GameEvents.LocalQueue.events[i];
            n += ev.type == CHANGE_STATE && ev.slot == slot && ev.code == code;
        }
        return n;
    }
    static void Trigger() {
        // Press, let the burst run out with the button up, then one more idle step, so that the
        // next call is a new press. Leaving before the burst ends would mix two triggers.
        WeaponStep(1);
        while (Weapons.BurstCounter > 0) WeaponStep(0);
        WeaponStep(0);
    }
};

TEST_F(FireAtSceneTest, BurstWeaponsHitAnElementOncePerTrigger) {
    // However many shots a burst fires, the target gets one event for it; two triggers of the
    // shotgun give two.
    const struct {
        int weapon, triggers, hits;
    } cases[] = {{1, 3, 3}, {2, 1, 1}, {3, 1, 1}, {2, 2, 2}};
    for (const auto& c : cases) {
        qftool::ClearScene();
        // Comes before ArmWeapon, which sets up the weapon over the fresh state.
        ResetWeaponState();
        HitTests.DrawListCount = 0;
        // With a side of 40 the centre is 180 + 20 and 280 + 20.
        const int e = Target(180, 280, 50, 40);  // centred on the crosshair (200, 300)
        ArmWeapon(c.weapon, 2);
        for (int t = 0; t < c.triggers; ++t) Trigger();
        EXPECT_EQ(EventsFor(e, 32), c.hits) << c.weapon;
    }
}

TEST_F(FireAtSceneTest, ShootableLayerScoresAndOnlyTheLaserPassesOn) {
    // The layer at depth 30 hides the target at 60. Weapon 1 stops there with one event and one
    // hit; the laser, 5, also reaches the target and counts two hits. The score is 30 both times,
    // so the laser's second hit adds no points.
    const struct {
        int weapon, layerEvents, elementEvents, code, hits;
    } cases[] = {{1, 1, 0, 32, 1}, {5, 1, 1, 33, 2}};  // the laser's target reacts as well
    for (const auto& c : cases) {
        qftool::ClearScene();
        ResetWeaponState();
        qftool::PutSceneLayer(0, 90, kBlue, 300, 2, 2);
        qftool::PutSceneLayer(1, 30, kBlue, 304, 2, 2);  // nearest, opaque all over
        LayerTables.LevelLayers[1].collisionKind = 1;
        const int e = Target(180, 280, 60, 40);  // behind the near layer
        // The limit gives the target something to react to. It lies in the shared actor table and
        // is set back to 0 at the end of the case.
        ActorTables.ActorDefs[e].InsRecipeCount = 1;
        ActorTables.ActorDefs[e].InsShootLimit[0] = 1;
        Scoring.Score = 0;
        ArmWeapon(c.weapon, 2);
        WeaponStep(1);
        // Slot 1 is the number of the near layer; the target is element 0, so the two cannot be
        // confused.
        EXPECT_EQ(EventsFor(1, 18), c.layerEvents) << c.weapon;
        EXPECT_EQ(EventsFor(e, c.code), c.elementEvents) << c.weapon;
        EXPECT_EQ(Scoring.Score, 30) << c.weapon;
        EXPECT_EQ(Weapons.ShotsHit, c.hits) << c.weapon;
        ActorTables.ActorDefs[e].InsRecipeCount = 0;
        ActorTables.ActorDefs[e].InsShootLimit[0] = 0;
    }
}

TEST_F(FireAtSceneTest, DecalsPerTriggerAndPerShotgunPellet) {
    // The shotgun leaves 11 decals from one trigger, which fit in the 20 slots as these are freed
    // before each case. Weapon 6 leaves none.
    const struct { int weapon, decals; } cases[] = {{1, 1}, {3, 1}, {4, 1}, {2, 11}, {6, 0}};
    for (const auto& c : cases) {
        qftool::ClearScene();
        ResetWeaponState();
        for (ImpactDecal& d : HitTests.ImpactDecals) d.inUse = 0;
        qftool::PutSceneLayer(0, 60, kBlue, 300, 2, 2);
        LayerTables.LevelLayers[0].collisionKind = 2;
        LayerTables.LevelLayers[0].shootSign = 1;
        ArmWeapon(c.weapon, 2);
        Trigger();
        EXPECT_EQ(DecalsInUse(), c.decals) << c.weapon;
    }
}

constexpr uint16_t kBark = 0x4208;  // a dark grey tile
// TilePixels() reads this surface, so the layers of the decal tests must be put into the same
// slot.
constexpr int kTileSlot = 300;

// The ten aim-sign pictures as the sample content draws them, in buffers as the game loads them.
FrameBuffers DrawnAimSignFrames() {
    FrameBuffers frames;
    // The pictures are numbered from 1 and the list from 0: picture 10, the hole, is entry 9.
    for (int n = 1; n <= 10; ++n) {
        const qftool::RgbaImage art = qftool::DrawArt("impact", {{"frame", std::to_string(n)}});
        std::vector<uint8_t> b8 = qftool::WriteB8(qftool::LevelsFromAlpha(art));
        // Short pictures are filled up with zeros to 3000 bytes; longer ones keep their size.
        if (b8.size() < 3000) b8.resize(3000, 0);
        frames.push_back(std::move(b8));
    }
    return frames;
}

// Each channel of p lies between from and to (inclusive) and p differs from from.
bool MovedTowards(uint16_t p, uint16_t from, uint16_t to) {
    // The positions and widths of red, green and blue in a 16-bit pixel; 0x4208, for example,
    // splits into 8, 16 and 8.
    const int shifts[3] = {11, 5, 0}, masks[3] = {0x1F, 0x3F, 0x1F};
    for (int k = 0; k < 3; ++k) {
        const int v = (p >> shifts[k]) & masks[k], a = (from >> shifts[k]) & masks[k],
                  b = (to >> shifts[k]) & masks[k];
        // The ends are ordered first, since a channel may get darker as well as lighter.
        if (v < std::min(a, b) || v > std::max(a, b)) return false;
    }
    return p != from;
}

// The impact decals drawn with the aim-sign pictures over one solid layer that takes holes:
// a 256 x 256 tile at the screen's top left.
class DecalPictureTest : public HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        // The pictures are held as pointers into these buffers, so the buffers are filled first
        // and SetDecalPictures follows. Any later change to them needs another call.
        GameplayAssets.AimSignFrames = DrawnAimSignFrames();
        SetDecalPictures();
        qftool::PutSceneLayer(0, 60, kBark, kTileSlot);
        LayerTables.LevelLayers[0].collisionKind = 2;
        LayerTables.LevelLayers[0].shootSign = 1;
    }
    void TearDown() override {
        // With the list empty, the second call drops the pointers into the freed buffers, so later
        // tests do not draw from them.
        GameplayAssets.AimSignFrames.clear();
        SetDecalPictures();
        HitTest::TearDown();
    }

    static std::vector<uint16_t> TilePixels() {
        SurfaceSlot& s = SurfaceTable[kTileSlot];
        EXPECT_EQ(s.Lock(), 0);
        // A copy, so that the pixels can be compared after the lock is given back. The tests index
        // it by y * 256 + x, which needs a pitch of 256 pixels.
        std::vector<uint16_t> out(s.pixels, s.pixels + static_cast<size_t>(s.pitch) * 256);
        s.Unlock();
        return out;
    }

    // Play steps until no decal is in use (at most two seconds).
    static void RunDecalsOut() {
        // The limit of 120 steps keeps a decal that does not end from hanging the test.
        for (int i = 0; i < 120 && DecalsInUse() > 0; ++i) {
            UpdateDecalFrames();
            StepClocks.GameTick += 1;
        }
    }
};

TEST_F(DecalPictureTest, TheAimSignFramesAreTheFlashTheSplashAndTheHole) {
    // Flash and splash use the same pictures in the same order, starting with the first.
    for (size_t i = 0; i < SceneEffects.DecalFlashFrames.size(); ++i)
        EXPECT_EQ(SceneEffects.DecalFlashFrames[i], GameplayAssets.AimSignFrames[i].data()) << i;
    for (size_t i = 0; i < SceneEffects.SplashFrames.size(); ++i)
        EXPECT_EQ(SceneEffects.SplashFrames[i], GameplayAssets.AimSignFrames[i].data()) << i;
    EXPECT_EQ(SceneEffects.DecalHoleImage, GameplayAssets.AimSignFrames[9].data());

    // A frame whose buffer is short of its picture, or missing, is left out.
    GameplayAssets.AimSignFrames[2].resize(516 + 10);
    GameplayAssets.AimSignFrames[4].clear();
    // Removes the tenth picture, so the hole and the last splash frame go with it.
    GameplayAssets.AimSignFrames.pop_back();
    SetDecalPictures();
    EXPECT_EQ(SceneEffects.DecalFlashFrames[2], nullptr);
    EXPECT_EQ(SceneEffects.DecalFlashFrames[4], nullptr);
    EXPECT_EQ(SceneEffects.SplashFrames[4], nullptr);
    EXPECT_EQ(SceneEffects.DecalFlashFrames[3], GameplayAssets.AimSignFrames[3].data());
    EXPECT_EQ(SceneEffects.DecalHoleImage, nullptr);
    EXPECT_EQ(SceneEffects.SplashFrames[9], nullptr);
}

// The pistol's hole, shot through the fire step, and the shotgun's large hole: the flash
// shows over the view while the tile stays as it was; after the flash frames the hole is in
// the tile, around the shot.
TEST_F(DecalPictureTest, AShotAtAHoleTakingTileBurnsTheHoleAfterTheFlash) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "shotgun" : "pistol");
        for (ImpactDecal& d : HitTests.ImpactDecals) d = ImpactDecal{};
        // The tile is painted anew, because the pistol's hole is still in it when the shotgun's
        // turn comes.
        qftool::PutSceneLayer(0, 60, kBark, kTileSlot);
        LayerTables.LevelLayers[0].collisionKind = 2;
        LayerTables.LevelLayers[0].shootSign = 1;
        const std::vector<uint16_t> before = TilePixels();
        MainWindow.MouseX = 120;
        MainWindow.MouseY = 100;
        if (!large) {
            ArmWeapon(1, 2);
            WeaponStep(1);
        } else {
            // Three shotgun holes in four are large.
            Weapons.CurrentWeapon = 2;
            // Each try frees slot 0 and arms again, since the hit before used both. At three in
            // four, the chance that eight holes are all small is 1 in 65536.
            for (int tries = 0; tries < 8 && !HitTests.ImpactDecals[0].large; ++tries) {
                HitTests.ImpactDecals[0].inUse = 0;
                Weapons.DecalArmed = 1;
                HitTestLayerTile(MainWindow.MouseX, MainWindow.MouseY, 0, 0);
            }
            ASSERT_EQ(HitTests.ImpactDecals[0].large, 1);
        }
        ASSERT_EQ(DecalsInUse(), 1);
        const ImpactDecal& d = HitTests.ImpactDecals[0];
        const uint16_t colour = d.colour;
        // Takes back the offset of 21 and 33 at which a hole's picture is placed from its shot.
        const int hitX = d.x + 21, hitY = d.y + 33;  // where the shot met the tile
        EXPECT_LE(std::abs(hitX - MainWindow.MouseX), 4);
        EXPECT_LE(std::abs(hitY - MainWindow.MouseY), 4);

        // Drawing writes into the locked render target, and the lock is given back before the
        // pixel is read.
        ASSERT_EQ(LockRenderTarget(), 0);
        DrawDecals(0);
        UnlockRenderTarget();
        EXPECT_TRUE(MovedTowards(ViewPixel(hitX, hitY), 0x0001, colour));
        // Drawing the flash must leave the tile itself alone; the hole comes when the decal has
        // run out.
        EXPECT_EQ(TilePixels(), before);

        RunDecalsOut();
        EXPECT_EQ(DecalsInUse(), 0);
        const std::vector<uint16_t> after = TilePixels();
        int changed = 0;
        // Every changed pixel must lie within 8 of the shot and be tinted towards the decal's
        // colour. The count of at least 20 and the check of the middle pixel keep an empty or
        // misplaced hole from passing.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint16_t p = after[static_cast<size_t>(y) * 256 + x];
                if (p == kBark) continue;
                ++changed;
                EXPECT_TRUE(MovedTowards(p, kBark, colour)) << x << "," << y;
                EXPECT_LE(std::abs(x - hitX), 8) << x << "," << y;
                EXPECT_LE(std::abs(y - hitY), 8) << x << "," << y;
            }
        EXPECT_GE(changed, 20);
        EXPECT_TRUE(MovedTowards(after[static_cast<size_t>(hitY) * 256 + hitX], kBark, colour));
    }
}

// A hole near the tile's edge is clipped to the tile; a splash leaves nothing in it.
TEST_F(DecalPictureTest, HolesAreClippedToTheTileAndSplashesBurnNothing) {
    // At (2, 2) the hole's picture starts at (-19, -31), and at (254, 254) the hole would run past
    // the last pixel, 255. Both must still mark the tile.
    const struct {
        int x, y;
        bool splash;
    } cases[] = {{2, 2, false}, {254, 254, false}, {120, 100, true}};
    for (const auto& c : cases) {
        qftool::PutSceneLayer(0, 60, kBark, kTileSlot);
        LayerTables.LevelLayers[0].shootSign = 1;
        const std::vector<uint16_t> before = TilePixels();
        // A pending splash turns the next decal into a splash in place of a hole.
        HitTests.SplashDecalNext = c.splash ? 1 : 0;
        Weapons.DecalArmed = 1;
        ASSERT_EQ(HitTestLayerTile(c.x, c.y, 0, 0), 1);
        RunDecalsOut();
        // The tile must change for a hole and stay equal for a splash.
        EXPECT_EQ(TilePixels() != before, !c.splash) << c.x << "," << c.y;
    }
}

}  // namespace
