// The play scene leaves out tile pixels and decals that nearer opaque layers overwrite: frame by
// frame it must give the same view as software drawing, which draws every layer whole.
#include <vector>

#include "game/hit_tests.h"
#include "game/level_start.h"
#include "game/scene_drawing.h"
#include "game/scene_effects.h"
#include "scene_fixture.h"

namespace {

// Layer pixels are 0 for a hole or 0x0842 and above, so a spot that nothing covers shows as 0x0001
// and cannot pass for a drawn layer.
constexpr uint16_t kBack = 0x0001;
constexpr int kFirstTileSlot = 300;

// Layer i's hole pattern: stripes, blocks and diagonals with edges at every offset, one layer
// without holes; pixel values vary so that a tile drawn shifted shows.
uint16_t LayerPixel(int layer, int x, int y) {
    bool hole = false;
    switch (layer % 5) {
        case 0:
            hole = false;
            break;
        case 1:
            hole = (x / 11 + y / 7) % 3 == 0;
            break;
        case 2:
            hole = x % 41 < 9 || y % 53 < 5;
            break;
        case 3:
            hole = (x + 2 * y) % 29 < 13;
            break;
        default:
            hole = x < 100 || (x > 150 && y > 120);
            break;
    }
    // Each layer has its own range of values, at most 30 above 0x0842 times (layer + 1), so a
    // pixel from the wrong layer differs. A shift of one pixel sideways changes the remainder by
    // 5, modulo 31.
    return hole ? 0 : static_cast<uint16_t>(0x0842 * (layer + 1) + (x * 5 + y * 3) % 31);
}

// A 24 x 20 blend picture of four levels in stripes; 0 leaves the view as it is.
std::vector<uint8_t> DecalPicture() {
    // Four bytes of size and 512 of palette come first, so the pixel indices start at byte 516.
    // Sizes and levels fit the low byte of their two, and the high byte stays 0.
    constexpr int kW = 24, kH = 20, kPalette = 4 + 512;
    std::vector<uint8_t> p(kPalette + kW * kH, 0);
    p[0] = kW;
    p[2] = kH;
    const uint8_t levels[] = {0, 8, 16, 31};
    for (int i = 0; i < 4; ++i) p[4 + 2 * i] = levels[i];
    // Pixel (5, 2), for example, gets index (5 / 3 + 2) % 4 = 3 and with it level 31.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[kPalette + y * kW + x] = static_cast<uint8_t>((x / 3 + y) % 4);
    return p;
}

// The pixels are those of the whole 1024 x 1024 target, margins included, so that drawing outside
// the view shows too.
struct Frame {
    std::vector<uint16_t> work;
    std::vector<int> drawList;
};

// Builds one scene for both ways of drawing and records the frames of each. Restart must come
// first, as it resets the game and picks the drawing mode; Build then fills the tables, and
// DrawFrames scrolls and draws them.
class SceneCoverTest : public SceneTest {
protected:
    // Five layers of 3 x 3 tiles hanging over every edge of the view, elements between the
    // layers and standing on them, some over the view's edges.
    static void Build() {
        static constexpr int kDepths[] = {95, 80, 60, 40, 20};
        int slot = kFirstTileSlot;
        for (int i = 0; i < 5; ++i) {
            // The call returns the next free tile slot, so no two layers share a surface. The
            // origins step by -17 and -9, which sets the tile seams of the layers apart.
            slot = qftool::PutSceneLayer(i, kDepths[i], 0x1111, slot, 3, 3, 256, 256, -100 - 17 * i,
                                         -90 - 9 * i);
            LayerTables.LayerCount = i + 1;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    SurfaceSlot& s = SurfaceTable[LayerTables.LevelLayers[i].tileSlot[r][c]];
                    ASSERT_EQ(s.Lock(), 0);
                    // The pattern takes layer coordinates and so runs on over the tile seams:
                    // pixel 0 of column 1 has x 256. Rows are stepped by the pitch, which need not
                    // equal the tile width.
                    for (int y = 0; y < 256; ++y)
                        for (int x = 0; x < 256; ++x)
                            s.pixels[static_cast<size_t>(y) * s.pitch + x] =
                                LayerPixel(i, 256 * c + x, 256 * r + y);
                    s.Unlock();
                }
        }
        // A layer's tile with a narrower rectangle and an empty tile.
        LayerTables.LevelLayers[2].tileWidth[1][1] = 101;
        LayerTables.LevelLayers[2].tileHeight[1][1] = 77;
        LayerTables.LevelLayers[3].tileEmpty[0][2] = 1;
        // Depths such as 90 and 85 fall between the layers at 95 and 80, and 10 is in front of
        // them all. The elements in state 9 have exactly the depths of layers 1, 2 and 4.
        static constexpr struct {
            int depth, state, x, y;
            uint16_t colour;
        } kElements[] = {
            {90, 1, 30, 40, 0xF800},   {85, 1, 200, 150, 0xFFE0}, {70, 1, 636, 100, 0xF81F},
            {65, 1, 320, -4, 0x07FF},  {50, 1, 100, 476, 0x8410}, {45, 1, -5, 300, 0xC618},
            {30, 1, 400, 400, 0x4208}, {10, 1, 500, 200, 0x2104}, {80, 9, 250, 250, 0x6318},
            {60, 9, 252, 254, 0xA514}, {20, 9, 600, 30, 0x39E7},
        };
        for (const auto& e : kElements) AddElement(e.depth, e.state, e.colour, e.x, e.y);
        // Decals on every layer, over covered and open cells and the view's edges.
        static const std::vector<uint8_t> decal = DecalPicture();
        for (const uint8_t*& f : SceneEffects.DecalFlashFrames) f = decal.data();
        for (int k = 0; k < kImpactDecalCount; ++k) {
            ImpactDecal& d = HitTests.ImpactDecals[k];
            d.inUse = 1;
            d.kind = kDecalKindHole;
            d.firstFrame = k % kDecalFlashFrames;
            d.layer = k % 5;
            d.shotX = (97 * k) % 700 - 20;
            d.shotY = (61 * k) % 540 - 10;
            d.colour = static_cast<uint16_t>(0x8410 + 0x0821 * k);
            d.surfaceSlot = -1;
        }
    }

    // Frames with the layers scrolled apart (tenths; parallax) and the camera moving.
    static std::vector<Frame> DrawFrames() {
        std::vector<Frame> frames;
        for (int f = 0; f < 4; ++f) {
            for (int i = 0; i < LayerTables.LayerCount; ++i) {
                // In frame 0 layer 0 gets -60 * 1 + 4 = -56, or -5.6 pixels, and layer 4 gets
                // -296, or -29.6. What one layer covers of another thus changes from frame to
                // frame, by fractions of a pixel too.
                LayerTables.LevelLayers[i].scrollX =
                    static_cast<float>((f * 37 - 60) * (i + 1) + 4);
                LayerTables.LevelLayers[i].scrollY =
                    static_cast<float>((f * 23 - 40) * (i + 1) - 6);
            }
            CameraPosition.CameraX = f * 3;
            DrawPlayScene();
            // Software drawing keeps the target locked throughout, while surface drawing starts
            // with it unlocked. Reading pixels needs a lock, so one is taken where there is none
            // and given back before the next frame.
            const bool locked = Video.RenderTargetPixels != nullptr;
            if (!locked) LockRenderTarget();
            Frame frame;
            frame.work.assign(Video.RenderTargetPixels, Video.RenderTargetPixels + 1024 * 1024);
            frame.drawList.assign(HitTests.DrawList.begin(),
                                  HitTests.DrawList.begin() + HitTests.DrawListCount);
            frames.push_back(frame);
            if (!locked) UnlockRenderTarget();
        }
        return frames;
    }

    void Restart(bool software) {
        Reset();
        // These offsets centre a 640 x 480 view in the target: (1024 - 640) / 2 = 192 and (1024 -
        // 480) / 2 = 272.
        Video.ViewOffsetX = 192;
        Video.ViewOffsetY = 272;
        ASSERT_EQ(LockRenderTarget(), 0);
        ClearView(kBack);
        if (!software) UnlockRenderTarget();
        Sprites.SoftwareDrawMode = software ? 1 : 0;
    }
};

TEST_F(SceneCoverTest, LayeredFramesMatchTheSoftwareDrawingPixelForPixel) {
    Restart(false);
    Build();
    const std::vector<Frame> surfaces = DrawFrames();
    UnlockRenderTarget();

    Restart(true);
    Build();
    const std::vector<Frame> software = DrawFrames();
    UnlockRenderTarget();
    // The mode and the frame pointers are put back before the checks, since a failing ASSERT
    // leaves the test at once and would pass them on to later tests.
    Sprites.SoftwareDrawMode = 0;
    SceneEffects.DecalFlashFrames.fill(nullptr);

    ASSERT_EQ(surfaces.size(), software.size());
    for (size_t f = 0; f < surfaces.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(surfaces[f].drawList, software[f].drawList);
        // Without this, two scenes that drew nothing would match as well.
        ASSERT_FALSE(surfaces[f].drawList.empty());
        // ASSERT stops at the first differing pixel, where EXPECT could report up to a million.
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                ASSERT_EQ(surfaces[f].work[static_cast<size_t>(y) * 1024 + x],
                          software[f].work[static_cast<size_t>(y) * 1024 + x])
                    << "at " << x << "," << y;
    }
}

// Layers whose tiles nearer layers hide whole, or in part, or nowhere: each case must give the
// frames that drawing every layer whole gives.
enum class Holes { None, LeftHalf, Stripes, OneTileClear, OnePixelClear };

struct LayerSpec {
    int across, down, tileW, tileH, x, y;
    Holes holes;
    int scrollX, scrollY;  // tenths
    bool shown = true;
};

struct CoverCase {
    const char* name;
    std::vector<LayerSpec> layers;  // back to front
};

// Here x and y count within one tile, so each tile repeats the pattern, while c and r single out
// one tile of the layer.
uint16_t SpecPixel(const LayerSpec& l, int layer, int c, int r, int x, int y) {
    bool hole = false;
    switch (l.holes) {
        case Holes::None:
            break;
        case Holes::LeftHalf:
            hole = x < l.tileW / 2;
            break;
        case Holes::Stripes:
            hole = (x + y / 3) % 23 < 7;
            break;
        case Holes::OneTileClear:
            hole = c == 1 && r == 1;
            break;
        case Holes::OnePixelClear:
            // One open pixel in the last column: the tile is all but opaque, yet the layer behind
            // must still show through at that spot.
            hole = c == 0 && r == 1 && x == l.tileW - 1 && y == 5;
            break;
    }
    return hole ? 0 : static_cast<uint16_t>(0x1042 * (layer + 1) + (x * 7 + y * 3 + c + r) % 29);
}

// The coordinates decide what is covered. In the case of a layer hidden whole, the middle layer
// spans 150 to 349 by 120 to 269 and the front one 100 to 499 by 100 to 399, so the few pixels of
// movement in the second frame do not bring it out.
const CoverCase kCoverCases[] = {
    {"a layer partly covered",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {1, 1, 300, 200, 150, 120, Holes::None, 0, 0}}},
    {"covered at the edges",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {2, 2, 256, 256, -250, -250, Holes::None, 33, -47},
      {1, 1, 256, 256, 500, 340, Holes::None, -13, 9}}},
    {"scrolled by odd amounts",
     {{3, 3, 256, 256, -101, -77, Holes::LeftHalf, 13, -27},
      {3, 3, 256, 256, -99, -83, Holes::LeftHalf, -27, 55},
      {3, 3, 256, 256, -103, -91, Holes::LeftHalf, 55, 13}}},
    {"transparent tiles in a covering layer",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {3, 3, 256, 256, -120, -100, Holes::OneTileClear, 21, 0},
      {3, 3, 256, 256, -110, -95, Holes::OnePixelClear, 0, 0}}},
    {"a front layer hiding the whole view",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {3, 3, 256, 256, -105, -95, Holes::LeftHalf, 7, 3},
      {3, 3, 256, 256, -120, -110, Holes::None, 15, -15}}},
    {"an opaque band over some rows",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {3, 1, 256, 100, -50, 300, Holes::None, 0, 3}}},
    {"a layer hidden whole between the front and an open back",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {1, 1, 200, 150, 150, 120, Holes::None, 0, 0},
      {1, 1, 400, 300, 100, 100, Holes::None, 0, 0}}},
    {"a hidden covering layer",
     {{3, 3, 256, 256, -100, -90, Holes::Stripes, 0, 0},
      {3, 3, 256, 256, -120, -110, Holes::None, 0, 0, false}}},
};

TEST_F(SceneCoverTest, LayersHiddenWholeOrInPartDrawAsIfEveryLayerWereDrawn) {
    // Two frames a case, the second with every layer moved on by an odd amount.
    const auto draw = [](const CoverCase& c, bool software) {
        std::vector<std::vector<uint16_t>> frames;
        Reset();
        Video.ViewOffsetX = 192;
        Video.ViewOffsetY = 272;
        // The lambda returns a value, which rules out ASSERT here; a failed lock gives fewer than
        // two frames instead, and the size checks below catch that.
        if (LockRenderTarget() != 0) return frames;
        ClearView(kBack);
        if (!software) UnlockRenderTarget();
        Sprites.SoftwareDrawMode = software ? 1 : 0;
        int slot = kFirstTileSlot;
        const int n = static_cast<int>(c.layers.size());
        for (int i = 0; i < n; ++i) {
            const LayerSpec& l = c.layers[static_cast<size_t>(i)];
            // The layers lie at depths 90, 70 and 50, and the elements added below at 80 and 60
            // fall between them.
            slot = qftool::PutSceneLayer(i, 90 - 20 * i, 0x1111, slot, l.across, l.down, l.tileW,
                                         l.tileH, l.x, l.y);
            for (int r = 0; r < l.down; ++r)
                for (int col = 0; col < l.across; ++col) {
                    SurfaceSlot& s = SurfaceTable[LayerTables.LevelLayers[i].tileSlot[r][col]];
                    if (s.Lock() != 0) return frames;
                    for (int y = 0; y < l.tileH; ++y)
                        for (int x = 0; x < l.tileW; ++x)
                            s.pixels[static_cast<size_t>(y) * s.pitch + x] =
                                SpecPixel(l, i, col, r, x, y);
                    s.Unlock();
                }
            LevelStart.LayerVisible[i] = l.shown ? 1 : 0;
            // An element behind each layer but the first, over covered and open cells.
            if (i > 0)
                AddElement(100 - 20 * i, 1, static_cast<uint16_t>(0xF800 + i), 40 * i + 5,
                           200 + 30 * i);
        }
        for (int f = 0; f < 2; ++f) {
            for (int i = 0; i < n; ++i) {
                const LayerSpec& l = c.layers[static_cast<size_t>(i)];
                // Frame 1 adds 1.7 pixels across to layer 0, 3.4 to layer 1 and 5.1 to layer 2, so
                // the layers shift against each other.
                LayerTables.LevelLayers[i].scrollX =
                    static_cast<float>(l.scrollX + 17 * f * (i + 1));
                LayerTables.LevelLayers[i].scrollY =
                    static_cast<float>(l.scrollY - 9 * f * (i + 1));
            }
            DrawPlayScene();
            const bool locked = Video.RenderTargetPixels != nullptr;
            if (!locked) LockRenderTarget();
            frames.emplace_back(Video.RenderTargetPixels, Video.RenderTargetPixels + 1024 * 1024);
            if (!locked) UnlockRenderTarget();
        }
        UnlockRenderTarget();
        Sprites.SoftwareDrawMode = 0;
        return frames;
    };
    for (const CoverCase& c : kCoverCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<uint16_t>> culled = draw(c, false);
        const std::vector<std::vector<uint16_t>> whole = draw(c, true);
        // A pair of empty results would otherwise pass, as the loops below would not run at all.
        ASSERT_EQ(culled.size(), 2u);
        ASSERT_EQ(whole.size(), 2u);
        for (size_t f = 0; f < culled.size(); ++f)
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 1024; ++x)
                    ASSERT_EQ(culled[f][static_cast<size_t>(y) * 1024 + x],
                              whole[f][static_cast<size_t>(y) * 1024 + x])
                        << "frame " << f << " at " << x << "," << y;
    }
    // The last case leaves layer 1 hidden, so the layers are shown again for later tests.
    LevelStart.LayerVisible.fill(1);
}

}  // namespace
