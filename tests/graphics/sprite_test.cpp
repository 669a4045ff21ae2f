/*
 * Builds small frames in memory, places and draws sprites from them, and compares the resulting
 * RGB565 pixels with values worked out by hand or by a second drawing path. An RGBA picture goes
 * through the qftool writers into a frame; Place then sets position, clipping and visibility and
 * decodes the frame, and Draw puts the pixels on the target. That target is a plain vector in
 * software mode and the display's work surface otherwise, chosen by global draw state. Camera,
 * view offset, frame store and surface slot 0 are global too, so the fixture resets them around
 * the tests.
 */
#include "graphics/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "game/camera.h"
#include "graphics/anim_stream.h"
#include "graphics/camera_position.h"
#include "graphics/display.h"
#include "graphics/pixel_kernels.h"
#include "graphics/shared_frames.h"
#include "graphics/surface_slot.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/setup_state.h"
#include "qftool/image_writers.h"

namespace {

using qftool::RgbaImage;
using qftool::SprOptions;

struct FrameDeleter {
    void operator()(SpriteFrame* f) const { FreeSpriteFrame(f); }
};
using FramePtr = std::unique_ptr<SpriteFrame, FrameDeleter>;

FramePtr MakeFrame(const std::vector<uint8_t>& bytes) {
    return FramePtr(CreateSpriteFrame(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// A picture of w x h whose pixel (x, y) has colour fn(x, y) (RGB565) and alpha a(x, y).
template <typename Colour>
RgbaImage Picture(int w, int h, Colour colour, uint8_t alpha = 255) {
    RgbaImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t c = colour(x, y);
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
            // The channels are shifted up to 8 bits with zeros below, so cutting them back to 5, 6
            // and 5 bits returns the same colour: 0x8410 holds 16, 32, 16 and becomes 128, 128,
            // 128.
            p[0] = static_cast<uint8_t>((c >> 11) << 3);
            p[1] = static_cast<uint8_t>(((c >> 5) & 0x3F) << 2);
            p[2] = static_cast<uint8_t>((c & 0x1F) << 3);
            // Colour 0 is the transparent key of a 16-bit picture, so it gets alpha 0 whatever
            // alpha the caller asked for.
            p[3] = c == 0 ? 0 : alpha;
        }
    return img;
}

FramePtr SprFrame(const RgbaImage& img, int encoding,
                  qftool::AlphaLayout alpha = qftool::AlphaLayout::None) {
    SprOptions o;
    o.encoding = encoding;
    o.alpha = alpha;
    return MakeFrame(qftool::WriteSpr(img, o));
}

// 0x0841 is one step of red, two of green and one of blue. The factor begins at 1 to keep clear of
// the transparent 0. In the small pictures up to 4 wide the pixels all differ: (0, 0) gives
// 0x0841, (1, 0) 0x1082 and (0, 1) 0x2945. In wider ones (4, 0) repeats (0, 1).
uint16_t Gradient(int x, int y) {
    return static_cast<uint16_t>(0x0841 * (1 + x + 4 * y));
}

// Offers two ways to draw. After Software(), sprites decode into buffer and draw into target; a
// SurfaceSprite() uses display surfaces, and its result is read through WorkSurface(). To go from
// the first to the second a test clears SoftwareDrawMode and the pixel pointer, after which At()
// still reads the earlier software result.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Slot surfaces and the work surface need a display (the null back end's).
        if (!DisplayMode.DisplayCreated) {
            InitDisplay(nullptr, nullptr);
            CreateDisplay(1, 640, 480, 16, 1024, 1024, 0);
        }
        ResetStartupState();
        ResetCameraPositionState();
        CameraPosition.ScrollWidth = 640;
        Video.ViewOffsetX = Video.ViewOffsetY = 0;
        Sprites.SoftwareDrawMode = 0;
        Sprites.AlphaSpritesEnabled = 1;
        target.assign(static_cast<size_t>(kWorkSurfaceSize) * kWorkSurfaceSize, 0);
        // Two words for width and height, then room for 64 x 64 pixels, so the first decoded pixel
        // is buffer[2].
        buffer.assign(2 + 64 * 64, 0);
    }
    void TearDown() override {
        Sprites.SoftwareDrawMode = 0;
        // A pointer other than the vector's can be a display lock left by a failed assertion, so
        // it is given back before the pointer is cleared. The clearing matters because the vector
        // dies with the fixture while Video lives on.
        if (Video.RenderTargetPixels != target.data()) UnlockRenderTarget();
        Video.RenderTargetPixels = nullptr;
        FrameStore.FrameHotspotX[5] = FrameStore.FrameHotspotY[5] = FrameStore.FrameShiftX[5] =
            FrameStore.FrameShiftY[5] = 0;
        SurfaceTable[0].Release();
    }
    void Software() {
        Sprites.SoftwareDrawMode = 1;
        Video.RenderTargetPixels = target.data();
        Video.RenderTargetPitch = kWorkSurfaceSize;
    }
    // Parallax is off so that world coordinates are screen coordinates. The buffer is borrowed
    // from the fixture: two software sprites share it, and the later decode overwrites the earlier
    // picture.
    Sprite SoftwareSprite(int mirrored = 0) {
        Sprite s(mirrored);
        s.parallax = 0;
        s.decodeBuffer = buffer.data();
        s.decodeBufferWords = buffer.size();
        return s;
    }
    // Create replaces whatever slot 0 held, so a second call takes the surface away from an
    // earlier sprite, which can then draw only from a shared picture. The surface may be wider
    // than the frame; Place works out mirrorOffset from the difference.
    Sprite SurfaceSprite(int w, int h, int mirrored = 0) {
        SurfaceTable[0].Create(w, h, false);
        Sprite s(mirrored);
        s.parallax = 0;
        s.surfaceIndex = 0;
        s.rowLength = w;
        s.surfaceHeight = h;
        s.mirrorOffset = 0;
        return s;
    }
    uint16_t At(int x, int y) const {
        return target[static_cast<size_t>(y) * kWorkSurfaceSize + x];
    }
    // The work surface as the display holds it.
    static std::vector<uint16_t> WorkSurface() {
        // Copies the first 64 rows and unlocks at once, since blits are refused while the render
        // target is locked. Callers index the copy with 1024 words a row.
        EXPECT_EQ(LockRenderTarget(), 0);
        std::vector<uint16_t> copy(
            Video.RenderTargetPixels,
            Video.RenderTargetPixels + static_cast<size_t>(Video.RenderTargetPitch) * 64);
        UnlockRenderTarget();
        return copy;
    }
    static void ClearWorkSurface(uint16_t colour = 0) {
        ASSERT_EQ(LockRenderTarget(), 0);
        std::fill(Video.RenderTargetPixels,
                  Video.RenderTargetPixels + static_cast<size_t>(Video.RenderTargetPitch) * 64,
                  colour);
        UnlockRenderTarget();
    }

    std::vector<uint16_t> target;
    std::vector<uint16_t> buffer;
};

TEST_F(SpriteTest, ConstructorDefaults) {
    Sprite s(1);
    EXPECT_EQ(s.mirrored, 1);
    EXPECT_EQ(s.parallax, 1);
    EXPECT_EQ(s.alphaPart, 1);
    EXPECT_EQ(s.translucencyLevel, 31);
    EXPECT_EQ(s.screenX, 10000);
    EXPECT_EQ(s.lastDecodedFrame, nullptr);
    EXPECT_EQ(Sprites.AlphaSpritesEnabled, 1);
}

TEST_F(SpriteTest, ParallaxScaleByDepth) {
    FramePtr f = SprFrame(Picture(4, 4, Gradient), 1);
    struct Case {
        int depth;
        float scale;
    } cases[] = {{0, 0.7f}, {100, 0.2f}, {60, 0.4f}};
    for (const Case& c : cases) {
        Sprite s(0);
        s.Place(0, 0, c.depth, f.get(), -1, false);
        EXPECT_FLOAT_EQ(s.parallaxScale, c.scale) << c.depth;
    }
}

TEST_F(SpriteTest, ScreenPositions) {
    FramePtr f = SprFrame(Picture(10, 6, Gradient), 1);
    FrameStore.FrameHotspotX[5] = 3;
    FrameStore.FrameHotspotY[5] = 2;
    FrameStore.FrameShiftX[5] = 4;
    FrameStore.FrameShiftY[5] = -2;
    CameraPosition.CameraX = 100;
    CameraPosition.CameraY = -50;
    // Flat unscaled sprites take the hotspot but not the stored shift: 50 - 3 = 47, and mirrored
    // 50 - 10 + 3 = 43. Slot -1 selects the sprite's own hotspot (7, 1) without a shift; that row
    // stands at the camera's position, so the distance is 0 and the screen centre (320, 240) less
    // the hotspot remains.
    struct Case {
        const char* name;
        bool parallax, scaled, mirror;
        int slot, depth, worldX, worldY;
        int screenX, screenY;
    } cases[] = {
        // (200 - 100) x 0.7 + 320 - 3 + 4 = 391; (0 + 50) x 0.7 + 240 - 2 - 2 = 271
        {"parallax", true, false, false, 5, 0, 200, 0, 391, 271},
        // mirrored: 70 + 320 - 10 + 3 - 4 = 379
        {"parallax mirrored", true, false, true, 5, 0, 200, 0, 379, 271},
        {"own hotspot", true, false, false, -1, 100, 100, -50, 320 - 7, 240 - 1},
        {"flat", false, false, false, 5, 0, 50, 60, 47, 58},
        {"flat mirrored", false, false, true, 5, 0, 50, 60, 43, 58},
        // scale 0.5: width 5; 50 - 3 - 4 + 2 = 45; 60 - 2 + 2 - 1 = 59
        {"flat scaled", false, true, false, 5, 0, 50, 60, 45, 59},
        // 50 + 3 - 5 + 4 - 2 = 50
        {"flat scaled mirrored", false, true, true, 5, 0, 50, 60, 50, 59},
    };
    for (const Case& c : cases) {
        Sprite s(0);
        s.SetHotspot(7, 1);
        s.parallax = c.parallax;
        s.scaled = c.scaled;
        s.scale = 0.5f;
        // Room for the scaled frame of 5 x 3. A frame that does not fit falls back to scale 1,
        // which would change the two scaled rows.
        s.rowLength = s.surfaceHeight = 64;
        s.Place(c.worldX, c.worldY, c.depth, f.get(), c.slot, c.mirror);
        EXPECT_EQ(s.screenX, c.screenX) << c.name;
        EXPECT_EQ(s.screenY, c.screenY) << c.name;
    }
}

TEST_F(SpriteTest, ClippingAtEachEdge) {
    FramePtr tall = SprFrame(Picture(20, 600, Gradient), 1);
    FramePtr f = SprFrame(Picture(20, 30, Gradient), 1);
    // What is cut off at the left or top moves the source start and shrinks the size by as much: x
    // = -10 gives srcX 10 and 20 - 10 = 10 columns. At the right or bottom just the size shrinks,
    // 640 - 630 = 10. The tall frame has 600 - 50 = 550 rows left, limited to 480.
    struct Case {
        const char* name;
        SpriteFrame* frame;
        int x, y;
        bool visible;
        int srcX, srcY, dstX, dstY, clipW, clipH;
    } cases[] = {
        {"inside", f.get(), 5, 6, true, 0, 0, 5, 6, 20, 30},
        {"10 left", f.get(), -10, 0, true, 10, 0, 0, 0, 10, 30},
        {"right edge", f.get(), 630, 0, true, 0, 0, 630, 0, 10, 30},
        {"above", f.get(), 0, -25, true, 0, 25, 0, 0, 20, 5},
        {"bottom edge", f.get(), 0, 470, true, 0, 0, 0, 470, 20, 10},
        {"taller than the screen", tall.get(), 0, -50, true, 0, 50, 0, 0, 20, 480},
        {"off left", f.get(), -20, 0, false, 20, 0, 0, 0, 0, 30},
        {"off right", f.get(), 640, 0, false, 0, 0, 640, 0, 0, 30},
        {"off bottom", f.get(), 0, 480, false, 0, 0, 0, 480, 20, 0},
    };
    for (const Case& c : cases) {
        Sprite s(0);
        s.parallax = 0;
        s.Place(c.x, c.y, 0, c.frame, -1, false);
        EXPECT_EQ(s.visible != 0, c.visible) << c.name;
        if (!c.visible) continue;
        EXPECT_EQ(s.srcX, c.srcX) << c.name;
        EXPECT_EQ(s.srcY, c.srcY) << c.name;
        EXPECT_EQ(s.dstX, c.dstX) << c.name;
        EXPECT_EQ(s.dstY, c.dstY) << c.name;
        EXPECT_EQ(s.clipWidth, c.clipW) << c.name;
        EXPECT_EQ(s.clipHeight, c.clipH) << c.name;
    }
    Sprite none(0);
    none.Place(10, 10, 0, nullptr, -1, false);
    EXPECT_FALSE(none.visible);
}

// Place returns whether the sprite can come into view as the camera scrolls, which is not the same
// as being visible now. At worldX 1870 it stands at 1870 x 0.2 + 320 - 10 = 684, past the screen
// edge, yet in range. The limit itself counts as inside on both sides.
TEST_F(SpriteTest, InRangeWhileTheCameraScrolls) {
    FramePtr f = SprFrame(Picture(4, 4, Gradient), 1);
    CameraPosition.ScrollWidth = 1040;  // 200 beyond the screen on each side
    // depth 100: s = 0.2; reach = (320 + 10) / 0.2 + 200 + 20 = 1870
    struct Case {
        int worldX;
        bool inRange;
    } cases[] = {{0, true}, {1870, true}, {1871, false}, {-1870, true}, {-1871, false}};
    for (const Case& c : cases) {
        Sprite s(0);
        s.SetHotspot(10, 0);
        EXPECT_EQ(s.Place(c.worldX, 0, 100, f.get(), -1, false), c.inRange) << c.worldX;
    }
    Sprite flat(0);
    flat.parallax = 0;
    EXPECT_TRUE(flat.Place(100000, 0, 0, f.get(), -1, false));
}

// Place decodes when the sprite is visible and its frame differs from lastDecodedFrame. The test
// overwrites the first decoded pixel with a marker; if the marker survives, no decoding took
// place.
TEST_F(SpriteTest, LazyDecoding) {
    Software();
    FramePtr a = SprFrame(Picture(2, 1, Gradient), 3);
    FramePtr b = SprFrame(Picture(2, 1, [](int, int) { return uint16_t{0x1111}; }), 3);
    Sprite s = SoftwareSprite();
    s.Place(10, 10, 0, a.get(), -1, false);
    EXPECT_EQ(buffer[2], Gradient(0, 0));
    buffer[2] = 0x7777;
    s.Place(12, 10, 0, a.get(), -1, false);
    EXPECT_EQ(buffer[2], 0x7777);  // same frame: not decoded again
    // The frame is 2 wide, so at -100 nothing of it is on screen. Remembering b here would make
    // the next Place skip the decode and show a's picture.
    s.Place(-100, 10, 0, b.get(), -1, false);
    EXPECT_EQ(buffer[2], 0x7777);  // off screen: not yet
    EXPECT_EQ(s.lastDecodedFrame, a.get());
    s.Place(10, 10, 0, b.get(), -1, false);
    EXPECT_EQ(buffer[2], 0x1111);
    EXPECT_EQ(s.lastDecodedFrame, b.get());
}

TEST_F(SpriteTest, SurfaceAndSoftwarePathsDrawTheSamePixels) {
    for (int encoding : {1, 3, 5}) {
        for (int mirrored : {0, 1}) {
            FramePtr f = SprFrame(Picture(4, 3, Gradient), encoding);
            Software();
            std::fill(target.begin(), target.end(), 0);
            Sprite soft = SoftwareSprite(mirrored);
            soft.Place(5, 6, 0, f.get(), -1, false);
            soft.Draw();
            Sprites.SoftwareDrawMode = 0;
            Video.RenderTargetPixels = nullptr;
            ClearWorkSurface();
            Sprite surf = SurfaceSprite(8, 4, mirrored);
            surf.Place(5, 6, 0, f.get(), -1, false);
            surf.Draw();
            std::vector<uint16_t> work = WorkSurface();
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Encoding 1 is never mirrored.
                    int sx = (mirrored && encoding != 1) ? 3 - x : x;
                    EXPECT_EQ(At(5 + x, 6 + y), Gradient(sx, y)) << encoding << mirrored;
                    EXPECT_EQ(work[(6 + y) * 1024 + 5 + x], At(5 + x, 6 + y))
                        << encoding << mirrored;
                }
            SurfaceTable[0].Release();
        }
    }
}

// A frame's picture decoded once and shared draws what the reference kernel draws from a
// picture of the sprite's own, keyed pixels, clipping and mirroring included.
TEST_F(SpriteTest, SharedPicturesDrawAsTheReferenceKernel) {
    // Makes one column in three transparent, with the holes moving from row to row: row 0 has them
    // at 0, 3, 6 and row 1 at 1, 4. The 1 x 1 picture consists of a hole, so nothing of it is
    // drawn.
    const auto holes = [](int x, int y) {
        return (x + 2 * y) % 3 == 0 ? uint16_t{0} : Gradient(x, y);
    };
    struct Size {
        int w, h;
    } sizes[] = {{7, 5}, {33, 9}, {1, 1}, {64, 2}};
    // Some sizes are wholly off screen at some places: 1 x 1 at x = -3, or 64 x 2 at y = -2. Those
    // runs check that a sprite that is not seen gets no picture.
    struct Where {
        const char* name;
        int x, y;
    } places[] = {{"inside", 5, 6},          {"left", -3, 10},    {"right", 636, 10},
                  {"top", 10, -2},           {"bottom", 10, 477}, {"top left", -2, -2},
                  {"bottom right", 635, 477}};
    std::vector<uint16_t> reference;
    for (const Size& size : sizes)
        for (int encoding : {1, 3, 5})
            for (int mirrored : {0, 1})
                for (const Where& at : places) {
                    SCOPED_TRACE(testing::Message()
                                 << at.name << " " << size.w << "x" << size.h << " encoding "
                                 << encoding << " mirrored " << mirrored);
                    FramePtr f = SprFrame(Picture(size.w, size.h, holes), encoding);
                    Software();
                    std::fill(target.begin(), target.end(), uint16_t{0x1234});
                    Sprite soft = SoftwareSprite(mirrored);
                    soft.Place(at.x, at.y, 0, f.get(), -1, false);
                    soft.Draw();
                    Sprites.SoftwareDrawMode = 0;
                    Video.RenderTargetPixels = nullptr;
                    ASSERT_EQ(LockRenderTarget(), 0);
                    // Fills 480 rows instead of the 64 of ClearWorkSurface, because the lower
                    // places reach the bottom of the screen.
                    std::fill(Video.RenderTargetPixels,
                              Video.RenderTargetPixels +
                                  static_cast<size_t>(Video.RenderTargetPitch) * 480,
                              uint16_t{0x1234});
                    UnlockRenderTarget();
                    const size_t before = SharedFrameSurfaceCount();
                    Sprite first = SurfaceSprite(64, 64, mirrored);
                    first.Place(at.x, at.y, 0, f.get(), -1, false);
                    ASSERT_EQ(first.sharedPicture.Held(),
                              first.visible != 0);  // decoded when shown
                    first.Draw();
                    // A second sprite of the frame draws from the same picture.
                    Sprite second = SurfaceSprite(64, 64, mirrored);
                    second.Place(at.x, at.y, 0, f.get(), -1, false);
                    // Two sprites with the same frame and orientation add one picture between
                    // them; off screen the count stays where it was.
                    EXPECT_EQ(second.sharedPicture.Slot(), first.sharedPicture.Slot());
                    EXPECT_EQ(SharedFrameSurfaceCount(), before + (first.visible ? 1 : 0));
                    second.Draw();
                    ASSERT_EQ(LockRenderTarget(), 0);
                    // The compared area is one pixel larger than the frame on each side, cut to
                    // the screen, to catch writes past the clip edge. A 7 x 5 frame at x = -3
                    // covers columns up to 3, and columns 0 to 4 are compared.
                    for (int y = std::max(0, at.y - 1); y < std::min(480, at.y + size.h + 1); ++y)
                        for (int x = std::max(0, at.x - 1); x < std::min(640, at.x + size.w + 1);
                             ++x)
                            ASSERT_EQ(Video.RenderTargetPixels[y * Video.RenderTargetPitch + x],
                                      At(x, y))
                                << x << "," << y;
                    UnlockRenderTarget();
                    SurfaceTable[0].Release();
                }
}

// Pictures go with their frame once no sprite holds them, and with the display's surfaces.
TEST_F(SpriteTest, SharedPicturesGoWithTheirFrameAndTheDisplay) {
    const size_t before = SharedFrameSurfaceCount();
    FramePtr f = SprFrame(Picture(4, 3, Gradient), 3);
    {
        Sprite s = SurfaceSprite(8, 4);
        s.Place(5, 6, 0, f.get(), -1, false);
        Sprite mirrored = SurfaceSprite(8, 4, 1);
        mirrored.Place(5, 6, 0, f.get(), -1, false);
        EXPECT_EQ(SharedFrameSurfaceCount(), before + 2);  // one each way round
        // Forgetting a frame must not pull its pictures away from sprites that hold them; they go
        // when the two sprites are destroyed at the end of the block.
        ForgetSharedFrame(f.get());
        EXPECT_EQ(SharedFrameSurfaceCount(), before + 2);  // still drawn by both
        ClearWorkSurface();
        s.Draw();
        // Slot 0 was made anew for the mirrored sprite, so this pixel has to come from the shared
        // picture.
        EXPECT_EQ(WorkSurface()[6 * 1024 + 5], Gradient(0, 0));
    }
    EXPECT_EQ(SharedFrameSurfaceCount(), before);
    // Tints, darkening and alpha parts keep the sprite's own picture.
    Sprite dark = SurfaceSprite(8, 4);
    dark.darkened = 1;
    dark.Place(5, 6, 0, f.get(), -1, false);
    EXPECT_FALSE(dark.sharedPicture.Held());
    FramePtr soft = SprFrame(Picture(4, 3, Gradient, 128), 3, qftool::AlphaLayout::Rows);
    Sprite edged = SurfaceSprite(8, 4);
    edged.Place(5, 6, 0, soft.get(), -1, false);
    EXPECT_FALSE(edged.sharedPicture.Held());
    // A display change releases the pictures: nothing is drawn until the frame is decoded again.
    Sprite s = SurfaceSprite(8, 4);
    s.Place(5, 6, 0, f.get(), -1, false);
    // The sprite keeps its handle, but the surface behind it is gone: Slot() answers null and Draw
    // has to cope with that.
    ReleaseSharedFrameSurfaces();
    EXPECT_EQ(s.sharedPicture.Slot(), nullptr);
    ClearWorkSurface();
    s.Draw();
    EXPECT_EQ(WorkSurface()[6 * 1024 + 5], 0);
    // The frame pointer has not changed, so without this reset Place would take the picture as
    // already decoded and the sprite would stay empty.
    s.lastDecodedFrame = nullptr;
    s.Place(5, 6, 0, f.get(), -1, false);
    s.Draw();
    EXPECT_EQ(WorkSurface()[6 * 1024 + 5], Gradient(0, 0));
}

TEST_F(SpriteTest, ViewOffsetMovesTheDestination) {
    Software();
    Video.ViewOffsetX = 192;
    Video.ViewOffsetY = 272;
    FramePtr f = SprFrame(Picture(2, 2, Gradient), 5);
    Sprite s = SoftwareSprite();
    s.Place(0, 0, 0, f.get(), -1, false);
    s.Draw();
    EXPECT_EQ(At(192, 272), Gradient(0, 0));
    EXPECT_EQ(At(193, 273), Gradient(1, 1));
}

TEST_F(SpriteTest, DarkenedPaletteOnSurfacesIsRestored) {
    FramePtr f = SprFrame(
        Picture(2, 1, [](int x, int) { return x ? uint16_t{0xFFFF} : uint16_t{0x8410}; }), 5);
    // Darkening must leave the frame's stored palette as it was, because other sprites decode from
    // the same bytes. The software sprite below does so and still gets 0x8410.
    std::vector<uint8_t> before(f->Bytes(), f->Bytes() + f->size);
    ClearWorkSurface();
    Sprite s = SurfaceSprite(2, 1);
    s.darkened = 1;
    s.Place(0, 0, 0, f.get(), -1, false);
    s.Draw();
    std::vector<uint16_t> work = WorkSurface();
    uint16_t dark = 0x8410;
    DarkenColors565(1, &dark);
    EXPECT_EQ(work[0], dark);
    EXPECT_EQ(work[1], 0xFFFF);  // near white stays
    EXPECT_EQ(std::vector<uint8_t>(f->Bytes(), f->Bytes() + f->size), before);
    // Software decoding is not darkened.
    Software();
    Sprite soft = SoftwareSprite();
    soft.darkened = 1;
    soft.Place(0, 0, 0, f.get(), -1, false);
    EXPECT_EQ(buffer[2], 0x8410);
}

TEST_F(SpriteTest, ScaledDecodingAndTheFitRule) {
    Software();
    FramePtr f = SprFrame(Picture(8, 4, [](int, int) { return uint16_t{0x1234}; }), 5);
    Sprite s = SoftwareSprite();
    s.scaled = 1;
    s.scale = 0.5f;
    s.Place(10, 10, 0, f.get(), -1, false);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], 0x1234);
    EXPECT_EQ(s.decodedWidth, 8);
    // Too large for the buffer: drawn at scale 1.
    Sprite big = SoftwareSprite();
    big.scaled = 1;
    // 160 x 80 would need 12800 words where the buffer has 4096 for pixels, so the scale is
    // dropped instead of the picture being cut.
    big.scale = 20.0f;
    big.Place(10, 10, 0, f.get(), -1, false);
    EXPECT_EQ(big.width, 8);
    EXPECT_EQ(buffer[0], 8);
    // Upscaled into a surface that holds it: no transparent stripes.
    ClearWorkSurface();
    Sprites.SoftwareDrawMode = 0;
    Video.RenderTargetPixels = nullptr;
    // 8 x 4 doubled is exactly 16 x 8, so this tests the fit at its limit. A column left at 0
    // would be transparent and show the cleared background.
    Sprite up = SurfaceSprite(16, 8);
    up.scaled = 1;
    up.scale = 2.0f;
    up.Place(0, 0, 0, f.get(), -1, false);
    up.Draw();
    std::vector<uint16_t> work = WorkSurface();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(work[y * 1024 + x], 0x1234) << x << "," << y;
}

TEST_F(SpriteTest, AlphaPartOnlyStrictlyInsideTheWorkSurface) {
    Software();
    // A soft-edged pixel (half alpha) at (1, 0) of a 3 x 2 red picture.
    RgbaImage img = Picture(3, 2, [](int, int) { return uint16_t{0xF800}; });
    img.rgba[4 + 3] = 128;
    FramePtr f = SprFrame(img, 3, qftool::AlphaLayout::Rows);
    // At x = 0 the frame touches the target's left edge and its alpha part is left out; at x = 1
    // it is blended. y = 1 keeps the top edge from having a say.
    struct Case {
        int x;
        bool blended;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        std::fill(target.begin(), target.end(), 0x001F);
        Sprite s = SoftwareSprite();
        s.Place(c.x, 1, 0, f.get(), -1, false);
        s.Draw();
        uint16_t p = At(c.x + 1, 1);
        if (c.blended) {
            EXPECT_NE(p, 0xF800);
            // Red has no blue of its own, so what is seen here is background: 31 halved and
            // rounded down is 15.
            EXPECT_EQ(p & 0x001F, 0x0F);  // half of the blue background
        } else {
            EXPECT_EQ(p, 0xF800);  // the image block's own pixel only
        }
    }
    Sprites.AlphaSpritesEnabled = 0;
    std::fill(target.begin(), target.end(), 0x001F);
    Sprite off = SoftwareSprite();
    off.Place(1, 1, 0, f.get(), -1, false);
    off.Draw();
    EXPECT_EQ(At(2, 1), 0xF800);
}

TEST_F(SpriteTest, TranslucentDrawing) {
    FramePtr white3 = SprFrame(Picture(2, 1, [](int, int) { return uint16_t{0xFFFF}; }), 3);
    FramePtr white5 =
        SprFrame(Picture(2, 1, [](int x, int) { return x ? uint16_t{0xFFFF} : uint16_t{0}; }), 5);
    // Software mode: nothing at all.
    Software();
    Sprite soft = SoftwareSprite();
    soft.translucent = 1;
    soft.Place(0, 0, 0, white3.get(), -1, false);
    soft.Draw();
    EXPECT_EQ(At(0, 0), 0);
    Sprites.SoftwareDrawMode = 0;
    Video.RenderTargetPixels = nullptr;

    ClearWorkSurface();
    Sprite s3 = SurfaceSprite(2, 1);
    s3.translucent = 1;
    s3.translucencyLevel = 16;
    s3.Place(0, 0, 0, white3.get(), -1, false);
    s3.Draw();
    EXPECT_EQ(WorkSurface()[0], 0x8410);

    // The background is not 0 here, so pixel 0 shows whether the key colour was skipped or painted
    // black.
    ClearWorkSurface(0x0841);
    Sprite s5 = SurfaceSprite(2, 1);
    s5.translucent = 1;
    s5.translucencyLevel = 255;  // clamped: fully opaque, no yellow tint
    s5.Place(0, 0, 0, white5.get(), -1, false);
    s5.Draw();
    std::vector<uint16_t> work = WorkSurface();
    EXPECT_EQ(work[0], 0x0841);  // colour 0 leaves the background
    EXPECT_EQ(work[1], 0xFFFF);
}

TEST_F(SpriteTest, BlendModeOneUsesTheLevelsOfAnImage8) {
    // An Image8 frame is drawn in the sprite's tint colour, and the picture's alpha decides how
    // strongly: 128 becomes level 16. The picture's white plays no part in the result.
    RgbaImage img = Picture(2, 1, [](int, int) { return uint16_t{0xFFFF}; });
    img.rgba[3] = 128;  // level 16
    img.rgba[7] = 0;    // level 0: untouched
    SprOptions o;
    o.image8 = true;
    FramePtr f = MakeFrame(qftool::WriteSpr(img, o));
    ClearWorkSurface(0xFFFF);
    Sprite s = SurfaceSprite(2, 1);
    s.translucent = 1;
    s.blendMode = 1;
    // Tint 0 is blended as black here, not taken as the transparent key.
    s.tintColour = 0x0000;
    s.Place(0, 0, 0, f.get(), -1, false);
    s.Draw();
    std::vector<uint16_t> work = WorkSurface();
    EXPECT_EQ(work[0], BlendPixel565(0xFFFF, 0, 16));
    EXPECT_EQ(work[1], 0xFFFF);
    // A block too short to be an Image8 draws nothing.
    std::vector<uint8_t> cut(f->Bytes(), f->Bytes() + f->size - 1);
    FramePtr bad = MakeFrame(cut);
    ClearWorkSurface(0xFFFF);
    Sprite t = SurfaceSprite(2, 1);
    t.translucent = 1;
    t.blendMode = 1;
    t.Place(0, 0, 0, bad.get(), -1, false);
    t.Draw();
    EXPECT_EQ(WorkSurface()[0], 0xFFFF);
}

TEST_F(SpriteTest, EncodingZeroDrawsInPlaceAndLeavesTheBuffer) {
    Software();
    FramePtr f = SprFrame(Picture(2, 2, Gradient), 1);
    // The fourth byte of a frame holds its encoding, so an encoding 1 frame is turned into
    // encoding 0. The pixels need no change, as Draw reads them where they are.
    f->Bytes()[3] = 0;
    buffer[0] = 0x5555;
    Sprite s = SoftwareSprite();
    s.Place(3, 3, 0, f.get(), -1, false);
    s.Draw();
    // Drawing in place must not leave the sprite's buffer pointer aimed at the frame, or a later
    // decode would write over the frame's own bytes.
    EXPECT_EQ(s.decodeBuffer, buffer.data());
    EXPECT_EQ(buffer[0], 0x5555);
    EXPECT_EQ(s.alphaPart, 0);
    EXPECT_EQ(At(4, 4), Gradient(1, 1));
    // Surface decoding does nothing for encoding 0.
    Sprites.SoftwareDrawMode = 0;
    Video.RenderTargetPixels = nullptr;
    ClearWorkSurface();
    Sprite surf = SurfaceSprite(2, 2);
    surf.Place(0, 0, 0, f.get(), -1, false);
    surf.Draw();
    EXPECT_EQ(WorkSurface()[0], 0);
}

TEST_F(SpriteTest, MirroredAlphaPartOnAWideSurfaceMatchesSoftware) {
    RgbaImage img = Picture(4, 3, Gradient);
    img.rgba[(1 * 4 + 2) * 4 + 3] = 100;  // soft pixels at (2, 1) and (0, 2)
    img.rgba[(2 * 4 + 0) * 4 + 3] = 200;
    FramePtr f = SprFrame(img, 5, qftool::AlphaLayout::Rows);
    Software();
    std::fill(target.begin(), target.end(), 0xF81F);
    Sprite soft = SoftwareSprite(1);
    soft.Place(5, 6, 0, f.get(), -1, false);
    soft.Draw();
    Sprites.SoftwareDrawMode = 0;
    Video.RenderTargetPixels = nullptr;
    ClearWorkSurface(0xF81F);
    Sprite surf = SurfaceSprite(8, 3, 1);  // the frame fills half of each surface row
    surf.Place(5, 6, 0, f.get(), -1, false);
    // 8 surface columns less the frame's 4. Without this offset the mirrored picture would be
    // taken from the wrong half of the row.
    EXPECT_EQ(surf.mirrorOffset, 4);
    surf.Draw();
    std::vector<uint16_t> work = WorkSurface();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(work[(6 + y) * 1024 + 5 + x], At(5 + x, 6 + y)) << x << "," << y;
    EXPECT_NE(At(5 + 1, 6 + 1), 0xF81F);  // (2, 1) mirrored to (1, 1), blended
    EXPECT_NE(At(5 + 1, 6 + 1), Gradient(2, 1));
}

TEST_F(SpriteTest, FrameStreamSpriteTakesItsSizeFromTheStream) {
    std::vector<RgbaImage> frames{Picture(3, 2, Gradient),
                                  Picture(3, 2, [](int, int) { return uint16_t{0x2222}; })};
    std::vector<uint8_t> anim = qftool::WriteAnim(frames);
    FramePtr f = MakeFrame(anim);
    Software();
    AnimStream stream;
    // InitAnimSurface has to come first: it writes the picture's size into the head of the buffer
    // and returns how many bytes of scratch space the decoder needs. The pixels then go in behind
    // those two words.
    std::vector<uint8_t> scratch(InitAnimSurface(&stream, 3, f->Bytes(), f->size, buffer.data()));
    EXPECT_EQ(buffer[0], 3);
    DecodeAnimFrameToSurface(&stream, f->Bytes(), 0, 0, 3, buffer.data() + 2, scratch.data());
    Sprite s = SoftwareSprite();
    s.frameStream = 1;
    // With frameStream set, Place leaves the buffer alone, so the frame decoded above is what Draw
    // shows. x = -1 cuts the first column: screen column 0 shows picture column 1, and screen
    // column 2 is already past the picture.
    s.Place(-1, 4, 0, f.get(), -1, false);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.lastDecodedFrame, nullptr);  // streams are drawn frame by frame by their owner
    s.Draw();
    EXPECT_EQ(At(0, 4), Gradient(1, 0));
    EXPECT_EQ(At(1, 5), Gradient(2, 1));
    EXPECT_EQ(At(2, 5), 0);
}

TEST_F(SpriteTest, RowLengthBeyondItsSurfaceDecodesNothing) {
    FramePtr f = SprFrame(Picture(4, 2, Gradient), 3);
    ClearWorkSurface();
    Sprite s = SurfaceSprite(4, 2);
    // The fields now claim 64 x 64 while the surface has 4 x 2. Rows placed 64 words apart would
    // run past its end, so nothing is decoded and the work surface stays cleared.
    s.rowLength = 64;
    s.surfaceHeight = 64;
    s.Place(0, 0, 0, f.get(), -1, false);
    s.Draw();
    EXPECT_EQ(WorkSurface()[0], 0);
}

TEST(DarkenColors565, NearWhiteStaysAndNothingTurnsTransparent) {
    // The changed values fit a drop of 10 in red and blue and 20 in green, stopping at 0: 24, 63,
    // 31 becomes 14, 43, 21. The colour 25, 56, 25 counts as near white and stays, but a red of 24
    // is too low even with full green and blue. 0x0841 would reach 0, the transparent key, so it
    // becomes 1.
    struct Case {
        uint16_t in, out;
    } cases[] = {
        {0xFFFF, 0xFFFF},
        {(25 << 11) | (56 << 5) | 25, (25 << 11) | (56 << 5) | 25},
        {(24 << 11) | (63 << 5) | 31, (14 << 11) | (43 << 5) | 21},
        {0x0841, 0x0001},
        {0x0000, 0x0000},
        {(31 << 11), (21 << 11)},
    };
    for (const Case& c : cases) {
        uint16_t v = c.in;
        DarkenColors565(1, &v);
        EXPECT_EQ(v, c.out) << std::hex << c.in;
    }
}

TEST(TintPaletteTowards, HalfTheMissingLevelAndZeroStays) {
    uint16_t palette[3] = {0, 0x0000 | 1, 0x001F};
    TintPaletteTowards(0xFFE0, 0, 3, palette);  // (32 - 0) / 2 = 16
    EXPECT_EQ(palette[0], 0);
    EXPECT_EQ(palette[2], BlendPixel565(0x001F, 0xFFE0, 16));
    uint16_t keep = 0x1234;
    // At level 32 nothing is missing: (32 - 32) / 2 = 0, so the colour keeps its value.
    TintPaletteTowards(0xFFE0, 32, 1, &keep);
    EXPECT_EQ(keep, 0x1234);
}

}  // namespace
