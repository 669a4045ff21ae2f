// The impact decals drawn with the aim-sign pictures: a shot at a solid tile that takes holes
// flashes over the view and then burns its hole into the tile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/gameplay_assets.h"
#include "game/hit_tests.h"
#include "game/scene_effects.h"
#include "qftool/art.h"
#include "qftool/image_writers.h"
#include "qftool/scene_builder.h"
#include "scene_fixture.h"
#include "weapon_fixture.h"

namespace {

constexpr uint16_t kBark = 0x4208;  // a dark grey tile
constexpr int kTileSlot = 300;

// The ten pictures as the sample content draws them, in buffers as the game loads them.
FrameBuffers DrawnAimSignFrames() {
    FrameBuffers frames;
    for (int n = 1; n <= 10; ++n) {
        const qftool::RgbaImage art = qftool::DrawArt("impact", {{"frame", std::to_string(n)}});
        std::vector<uint8_t> b8 = qftool::WriteB8(qftool::LevelsFromAlpha(art));
        if (b8.size() < 3000) b8.resize(3000, 0);
        frames.push_back(std::move(b8));
    }
    return frames;
}

// Each channel of p lies between from and to (inclusive) and p differs from from.
bool MovedTowards(uint16_t p, uint16_t from, uint16_t to) {
    const int shifts[3] = {11, 5, 0}, masks[3] = {0x1F, 0x3F, 0x1F};
    for (int k = 0; k < 3; ++k) {
        const int v = (p >> shifts[k]) & masks[k], a = (from >> shifts[k]) & masks[k],
                  b = (to >> shifts[k]) & masks[k];
        if (v < std::min(a, b) || v > std::max(a, b)) return false;
    }
    return p != from;
}

class DecalPictureTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ResetWeaponState();
        for (ImpactDecal& d : ImpactDecals) d = ImpactDecal{};
        SplashPending = SplashDecalNext = 0;
        AimSignFrames = DrawnAimSignFrames();
        SetDecalPictures();
        // One solid layer that takes holes, one 256 x 256 tile at the screen's top left.
        qftool::PutSceneLayer(0, 60, kBark, kTileSlot);
        LevelLayers[0].collisionKind = 2;
        LevelLayers[0].shootSign = 1;
    }
    void TearDown() override {
        RestoreWeaponState();
        for (ImpactDecal& d : ImpactDecals) d = ImpactDecal{};
        AimSignFrames.clear();
        SetDecalPictures();
        SceneTest::TearDown();
    }

    static std::vector<uint16_t> TilePixels() {
        SurfaceSlot& s = SurfaceTable[kTileSlot];
        EXPECT_EQ(s.Lock(), 0);
        std::vector<uint16_t> out(s.pixels, s.pixels + static_cast<size_t>(s.pitch) * 256);
        s.Unlock();
        return out;
    }

    // Play steps until no decal is in use (at most two seconds).
    static void RunDecalsOut() {
        for (int i = 0; i < 120 && InUse() > 0; ++i) {
            UpdateDecalFrames();
            GameTick += 1;
        }
    }
    static int InUse() {
        int n = 0;
        for (const ImpactDecal& d : ImpactDecals) n += d.inUse;
        return n;
    }
};

TEST_F(DecalPictureTest, TheAimSignFramesAreTheFlashTheSplashAndTheHole) {
    for (size_t i = 0; i < DecalFlashFrames.size(); ++i)
        EXPECT_EQ(DecalFlashFrames[i], AimSignFrames[i].data()) << i;
    for (size_t i = 0; i < SplashFrames.size(); ++i)
        EXPECT_EQ(SplashFrames[i], AimSignFrames[i].data()) << i;
    EXPECT_EQ(DecalHoleImage, AimSignFrames[9].data());

    // A frame whose buffer is short of its picture, or missing, is left out.
    AimSignFrames[2].resize(516 + 10);
    AimSignFrames[4].clear();
    AimSignFrames.pop_back();
    SetDecalPictures();
    EXPECT_EQ(DecalFlashFrames[2], nullptr);
    EXPECT_EQ(DecalFlashFrames[4], nullptr);
    EXPECT_EQ(SplashFrames[4], nullptr);
    EXPECT_EQ(DecalFlashFrames[3], AimSignFrames[3].data());
    EXPECT_EQ(DecalHoleImage, nullptr);
    EXPECT_EQ(SplashFrames[9], nullptr);
}

// The pistol's hole, shot through the fire step, and the shotgun's large hole: the flash
// shows over the view while the tile stays as it was; after the flash frames the hole is in
// the tile, around the shot.
TEST_F(DecalPictureTest, AShotAtAHoleTakingTileBurnsTheHoleAfterTheFlash) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "shotgun" : "pistol");
        for (ImpactDecal& d : ImpactDecals) d = ImpactDecal{};
        qftool::PutSceneLayer(0, 60, kBark, kTileSlot);
        LevelLayers[0].collisionKind = 2;
        LevelLayers[0].shootSign = 1;
        const std::vector<uint16_t> before = TilePixels();
        MouseX = 120;
        MouseY = 100;
        if (!large) {
            ArmWeapon(1, 2);
            WeaponStep(1);
        } else {
            // Three shotgun holes in four are large.
            CurrentWeapon = 2;
            for (int tries = 0; tries < 8 && !ImpactDecals[0].large; ++tries) {
                ImpactDecals[0].inUse = 0;
                DecalArmed = 1;
                HitTestLayerTile(MouseX, MouseY, 0, 0);
            }
            ASSERT_EQ(ImpactDecals[0].large, 1);
        }
        ASSERT_EQ(InUse(), 1);
        const ImpactDecal& d = ImpactDecals[0];
        const uint16_t colour = d.colour;
        const int hitX = d.x + 21, hitY = d.y + 33;  // where the shot met the tile
        EXPECT_LE(std::abs(hitX - MouseX), 4);
        EXPECT_LE(std::abs(hitY - MouseY), 4);

        ASSERT_EQ(LockRenderTarget(), 0);
        DrawDecals(0);
        UnlockRenderTarget();
        EXPECT_TRUE(MovedTowards(ViewPixel(hitX, hitY), 0x0001, colour));
        EXPECT_EQ(TilePixels(), before);

        RunDecalsOut();
        EXPECT_EQ(InUse(), 0);
        const std::vector<uint16_t> after = TilePixels();
        int changed = 0;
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
    const struct {
        int x, y;
        bool splash;
    } cases[] = {{2, 2, false}, {254, 254, false}, {120, 100, true}};
    for (const auto& c : cases) {
        qftool::PutSceneLayer(0, 60, kBark, kTileSlot);
        LevelLayers[0].shootSign = 1;
        const std::vector<uint16_t> before = TilePixels();
        SplashDecalNext = c.splash ? 1 : 0;
        DecalArmed = 1;
        ASSERT_EQ(HitTestLayerTile(c.x, c.y, 0, 0), 1);
        RunDecalsOut();
        EXPECT_EQ(TilePixels() != before, !c.splash) << c.x << "," << c.y;
    }
}

}  // namespace
