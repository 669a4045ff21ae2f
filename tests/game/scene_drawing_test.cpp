#include "game/scene_drawing.h"

#include "game/scene_effects.h"
#include "graphics/pixel_kernels.h"
#include "scene_fixture.h"

namespace {

constexpr uint16_t kBack = 0x0001;  // the view before drawing
constexpr uint16_t kFar = 0x001F, kNear = 0x07E0;
constexpr uint16_t kA = 0xF800, kB = 0xFFE0, kC = 0xF81F, kD = 0x07FF, kE = 0x8410;

void Draw() {
    DrawPlayScene();
}

std::vector<int> DrawListNow() {
    return {HitTests.DrawList.begin(), HitTests.DrawList.begin() + HitTests.DrawListCount};
}

TEST_F(SceneTest, LayersBackToFrontAndElementsBetweenThem) {
    AddLayer(90, kFar);  // whole tile
    AddLayer(50, kNear, 0, 0, 100, 100);
    AddElement(70, 1, kA, 60, 60);    // between the layers: hidden by the near one at 60..99
    AddElement(70, 1, kB, 120, 120);  // between, not covered
    AddElement(30, 1, kC, 90, 90);    // in front of everything
    Draw();
    EXPECT_EQ(ViewPixel(10, 10), kNear);
    EXPECT_EQ(ViewPixel(150, 150), kFar);
    EXPECT_EQ(ViewPixel(300, 300), kBack);
    EXPECT_EQ(ViewPixel(62, 62), kNear);
    EXPECT_EQ(ViewPixel(122, 122), kB);
    EXPECT_EQ(ViewPixel(92, 92), kC);
    EXPECT_EQ(DrawListNow(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SceneTest, BandAssignmentByState) {
    AddLayer(90, kFar);
    AddLayer(50, kNear, 300, 300, 10, 10);
    // At the far layer's depth: state 9 stands on the layer, state 1 goes to the band after it.
    const int band = AddElement(90, 1, kA, 100, 100);
    const int standing = AddElement(90, 9, kB, 104, 100);
    // At the last layer's depth with state 9: the front elements.
    const int front = AddElement(50, 9, kC, 110, 104);
    Draw();
    EXPECT_EQ(ViewPixel(105, 101), kA);  // the band over the element on the layer
    EXPECT_EQ(ViewPixel(110, 101), kB);
    EXPECT_EQ(ViewPixel(111, 105), kC);
    EXPECT_EQ(DrawListNow(), (std::vector<int>{standing, band, front}));
}

TEST_F(SceneTest, SortKeysOnALayer) {
    AddLayer(90, kFar);
    AddLayer(50, kNear, 300, 300, 10, 10);
    const int behind = AddElement(90, 9, kA, 100, 100, -1);
    const int inFront = AddElement(90, 9, kB, 102, 102, 1);
    const int byBottom = AddElement(90, 9, kC, 101, 101, 0);
    const int fixed = AddElement(90, 9, kD, 150, 150, 500);
    Draw();
    EXPECT_EQ(DrawListNow(), (std::vector<int>{behind, byBottom, fixed, inFront}));
    EXPECT_EQ(ViewPixel(103, 103), kB);
    EXPECT_EQ(ViewPixel(100, 100), kA);
    EXPECT_EQ(ViewPixel(101, 101), kC);
}

TEST_F(SceneTest, SortZeroKeepsItsLargestKeyAndSortTwoDoesNot) {
    AddLayer(90, kFar);
    AddLayer(50, kNear, 300, 300, 10, 10);
    const int low = AddElement(90, 9, kA, 100, 100, 0);   // bottom 108
    const int kept = AddElement(90, 9, kB, 100, 120, 0);  // bottom 128
    const int free2 = AddElement(90, 9, kC, 200, 120, 2);
    const int low2 = AddElement(90, 9, kD, 200, 100, 0);
    Draw();
    EXPECT_EQ(DrawListNow(), (std::vector<int>{low, low2, kept, free2}));
    // Both move up above their neighbours.
    ElementTables.Elements[kept].y = 96;
    ElementTables.Elements[free2].y = 96;
    PlaceElement(kept, kFirstFrameSlot + kept, false);
    PlaceElement(free2, kFirstFrameSlot + free2, false);
    Draw();
    EXPECT_EQ(DrawListNow(), (std::vector<int>{free2, low, low2, kept}));
    EXPECT_EQ(ElementTables.Elements[kept].keptSortKey, 128);
    EXPECT_EQ(ViewPixel(102, 102), kB);  // still drawn over the lower one
    EXPECT_EQ(ViewPixel(202, 102), kD);  // SORT 2 went behind
}

TEST_F(SceneTest, EachElementOnceAndInvisibleOnesNotListed) {
    AddLayer(90, kFar);
    AddLayer(90, kNear, 300, 300, 10, 10);  // same depth: no band between them
    AddElement(90, 1, kA, 10, 10);
    const int hidden = AddElement(60, 1, kB, 20, 20);
    Sprites.SpriteTable[hidden]->visible = 0;
    Draw();
    EXPECT_EQ(DrawListNow(), (std::vector<int>{0}));
    EXPECT_EQ(SceneDrawing.ElementDrawn[0], 1);
    EXPECT_EQ(SceneDrawing.ElementDrawn[hidden], 1);
}

TEST_F(SceneTest, GoneLayerAndTheMenuSceneCloseUpLayerAreSkipped) {
    AddLayer(90, kFar);
    AddLayer(50, kNear, 0, 0, 50, 50);
    LayerTables.LevelLayers[1].flightState = 2;
    Draw();
    EXPECT_EQ(ViewPixel(10, 10), kFar);
    LayerTables.LevelLayers[1].flightState = 0;
    Play.LevelNumber = 12;
    Rendering.CloseUpLayer = 1;
    Draw();
    EXPECT_EQ(ViewPixel(10, 10), kFar);
    Play.LevelNumber = 5;
    Draw();
    EXPECT_EQ(ViewPixel(10, 10), kNear);
    Rendering.CloseUpLayer = 3;
}

TEST_F(SceneTest, NoLayersDrawsEveryElementInOneBand) {
    const int far = AddElement(99, 1, kA, 10, 10);
    const int near = AddElement(0, 1, kB, 12, 12);
    const int mid = AddElement(50, 1, kC, 14, 14);
    ElementTables.Elements[far].actionState = 1;
    Draw();
    EXPECT_EQ(DrawListNow(), (std::vector<int>{far, mid, near}));
    EXPECT_EQ(ViewPixel(13, 13), kB);
}

TEST_F(SceneTest, ClippingKeepsEverythingInsideTheView) {
    // Tiles and elements hanging over all four edges.
    AddLayer(90, kFar, -128, -128, 256, 256);
    AddLayer(80, kNear, 512, 352, 256, 256);
    AddLayer(50, kE, 300, 300, 4, 4);
    AddElement(60, 1, kA, -4, 200);
    AddElement(60, 1, kB, 636, 200);
    AddElement(60, 1, kC, 300, -4);
    AddElement(60, 1, kD, 300, 476);
    Draw();
    EXPECT_EQ(ViewPixel(0, 0), kFar);
    EXPECT_EQ(ViewPixel(639, 479), kNear);
    EXPECT_EQ(ViewPixel(0, 200), kA);
    EXPECT_EQ(ViewPixel(639, 200), kB);
    EXPECT_EQ(ViewPixel(300, 0), kC);
    EXPECT_EQ(ViewPixel(300, 479), kD);
    // Nothing outside the view rectangle of the work surface was touched.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            const bool inView = x >= Video.ViewOffsetX && x < Video.ViewOffsetX + 640 &&
                                y >= Video.ViewOffsetY && y < Video.ViewOffsetY + 480;
            if (!inView) {
                ASSERT_EQ(WorkPixel(x, y), kBack) << x << "," << y;
            }
        }
}

TEST_F(SceneTest, BadTileSlotsAndGridSizesAreSkipped) {
    AddLayer(90, kFar);
    LayerTables.LevelLayers[0].tilesAcross = 1000;  // clamped to the grid
    LayerTables.LevelLayers[0].tilesDown = -3;
    Draw();
    EXPECT_EQ(ViewPixel(10, 10), kBack);
    LayerTables.LevelLayers[0].tilesDown = 1;
    LayerTables.LevelLayers[0].tileSlot[0][0] = 99999;
    Draw();
    EXPECT_EQ(ViewPixel(10, 10), kBack);
    ElementTables.Elements[0].spriteIndex = 5000;  // no such sprite: nothing drawn, no crash
    ElementTables.ElementCount = 1;
    ElementTables.Elements[0].actorIndex = 0;
    ElementTables.Elements[0].active = 1;
    Draw();
    EXPECT_EQ(HitTests.DrawListCount, 0);
}

TEST_F(SceneTest, SoftwareDrawingGivesTheSameScene) {
    auto build = [] {
        AddLayer(90, kFar);
        AddLayer(50, kNear, 40, 40, 100, 100);
        AddElement(70, 1, kA, 60, 60);
        AddElement(90, 9, kB, 150, 150);
        AddElement(20, 1, kC, 130, 130);
        AddElement(60, 1, kD, 636, 476);
    };
    build();
    Draw();  // leaves the target locked, as the render callback expects
    ASSERT_NE(Video.RenderTargetPixels, nullptr);
    std::vector<uint16_t> surfaceMode(Video.RenderTargetPixels,
                                      Video.RenderTargetPixels + 1024 * 1024);
    UnlockRenderTarget();

    Reset();
    Video.ViewOffsetX = 192;
    Video.ViewOffsetY = 272;
    ASSERT_EQ(LockRenderTarget(), 0);
    ClearView(kBack);
    Sprites.SoftwareDrawMode = 1;
    build();
    Draw();  // the caller holds the target locked in software mode
    std::vector<uint16_t> software(Video.RenderTargetPixels,
                                   Video.RenderTargetPixels + 1024 * 1024);
    UnlockRenderTarget();
    Sprites.SoftwareDrawMode = 0;
    EXPECT_TRUE(surfaceMode == software);
}

// A decal as the view sees it, pixel by pixel: the view under the picture copied where it lies
// inside the view (0 elsewhere), blended, and written back where it lies inside.
void PlainDecal(const std::vector<uint8_t>& image, uint16_t colour, std::vector<uint16_t>& work,
                int x, int y) {
    const int w = image[0] | (image[1] << 8), h = image[2] | (image[3] << 8);
    std::vector<uint16_t> block(static_cast<size_t>(w) * h, 0);
    auto inside = [](int px, int py) {
        return px >= 0 && py >= 0 && px < Startup.ScreenWidth && py < Startup.ScreenHeight;
    };
    auto at = [&](int px, int py) -> uint16_t& {
        return work[static_cast<size_t>(Video.ViewOffsetY + py) * 1024 + Video.ViewOffsetX + px];
    };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (inside(x + c, y + r)) block[r * w + c] = at(x + c, y + r);
    BlendPalettedImage(colour, image.data(), block.data());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (inside(x + c, y + r)) at(x + c, y + r) = block[r * w + c];
}

TEST_F(SceneTest, DecalsClippedAtEverySideMatchThePlainBlend) {
    // A 30 x 20 picture of varying levels (index 0 blends nothing) over a view of varying
    // pixels, zeros among them.
    std::vector<uint8_t> image(516 + 30 * 20, 0);
    image[0] = 30;
    image[2] = 20;
    for (int i = 0; i < 32; ++i) image[4 + 2 * static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (size_t i = 516; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 % 32);
    for (const uint8_t*& f : SceneEffects.DecalFlashFrames) f = image.data();
    ASSERT_EQ(LockRenderTarget(), 0);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            Video.RenderTargetPixels[static_cast<size_t>(y) * Video.RenderTargetPitch + x] =
                static_cast<uint16_t>((x * 31 + y * 17) % 97 == 0 ? 0 : x * 131 + y * 7);
    std::vector<uint16_t> want(Video.RenderTargetPixels, Video.RenderTargetPixels + 1024 * 1024);
    // Inside, over each side and corner, just outside each side, and far off.
    const int kW = 640, kH = 480;
    const int spots[][2] = {{100, 100},    {-7, 50},   {kW - 9, 60},     {200, -5},
                            {300, kH - 3}, {-29, -19}, {kW - 1, kH - 1}, {-30, 10},
                            {kW, 10},      {10, kH},   {-100000, 5}};
    int k = 0;
    for (const auto& spot : spots) {
        ImpactDecal& d = HitTests.ImpactDecals[k];
        d = ImpactDecal{};
        d.inUse = 1;
        d.kind = kDecalKindHole;
        d.layer = 0;
        // The hole's picture is drawn 21 left and 33 above the shot.
        d.shotX = spot[0] + 21;
        d.shotY = spot[1] + 33;
        d.colour = static_cast<uint16_t>(0xF800 + 37 * k);
        PlainDecal(image, d.colour, want, spot[0], spot[1]);
        ++k;
    }
    DrawDecals(0);
    const std::vector<uint16_t> got(Video.RenderTargetPixels,
                                    Video.RenderTargetPixels + 1024 * 1024);
    UnlockRenderTarget();
    EXPECT_TRUE(got == want);
}

}  // namespace
