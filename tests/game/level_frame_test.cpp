// A small level loaded through LoadLevel, with its spawning and tile build served by the real
// render callback, then one play frame: chosen pixels show the right layer or element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app_state.h"
#include "game/camera.h"
#include "game/element_update.h"
#include "game/game_level_fixture.h"
#include "game/level_load.h"
#include "game/logic_step.h"
#include "game/render_frame.h"
#include "game/step_clocks.h"
#include "graphics/display.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "qftool/layer_tool.h"

namespace {

constexpr uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Colours exact in 565, so the expected pixels need no rounding rule.
constexpr int kFar[3] = {0, 160, 248};
constexpr int kMain[3] = {248, 200, 0};

// A w x h layer picture of one colour; with `leftOpaque` only that many left columns are
// opaque, the rest transparent.
std::vector<uint8_t> FlatLayer(int w, int h, const int (&rgb)[3], int leftOpaque) {
    qftool::RgbaImage image{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool opaque = x < leftOpaque;
            image.rgba.insert(
                image.rgba.end(),
                {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                 static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(opaque ? 255 : 0)});
        }
    return qftool::WriteLayerImage(image);
}

void RenderFramePump() {
    RenderFrame();
}

class LoadedLevelFrameTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        OpenGlobal({});
        App.AppState = kStateLoading;
        LevelLoadPump = RenderFramePump;
    }
    void TearDown() override {
        UnlockRenderTarget();
        ResetLogicStepState();
        GameLevelFixture::TearDown();
    }
    static uint16_t ViewPixel(int x, int y) {
        return Video.RenderTargetPixels[static_cast<size_t>(Video.ViewOffsetY + y) *
                                            Video.RenderTargetPitch +
                                        static_cast<size_t>(Video.ViewOffsetX + x)];
    }
    // Where the layer's picture origin lands on the screen this frame.
    static void LayerOrigin(int layer, int& x, int& y) {
        const LevelLayer& L = LayerTables.LevelLayers[layer];
        x = L.offsetX - static_cast<int>(L.scrollX / 10.0f + 0.5f);
        y = L.offsetY - static_cast<int>(L.scrollY / 10.0f + 0.5f);
    }
};

TEST_F(LoadedLevelFrameTest, OnePlayFrameShowsTheLayersAndTheElementInTheirOrder) {
    WriteLevel(
        "LEVEL05",
        "[LAYERS]\n1 0 0\nFAR.LAY 8 4 0 TOP X NO_COLLISION\n"
        "MAIN.LAY 16 16 0 TOP X NO_COLLISION\n"
        "[ACTORS]\nNAME = A\nDISTANCE = 10\nFRAMES =\nA0.SPR\nEND\nRECIPE FLY = 0 END\nEND\n"
        "[LEVEL]\nOBJECT hen\nACTION = STAY\nPOSITION = NEW_POS 0 0\nACTOR = A\nSPEED = 1\nEND\n",
        {PakEntry("FAR.LAY", FlatLayer(256, 256, kFar, 256)),
         PakEntry("MAIN.LAY", FlatLayer(200, 160, kMain, 100)),
         PakEntry("A0.SPR", SolidSpr(16, 12, 5, 200))});
    LoadLevel("LEVEL05");
    // Both deferred steps ran inside the render callback.
    EXPECT_EQ(LevelLoader.SpawnElementsPending, 0);
    EXPECT_EQ(LevelLoader.BuildLayersPending, 0);
    ASSERT_EQ(LevelLoader.LevelSurfacesReady, 1);
    ASSERT_EQ(LevelLoader.LevelLoaded, 1);
    ASSERT_EQ(LayerTables.LayerCount, 2);
    ASSERT_EQ(ElementTables.ElementCount, 1);

    // One play frame. STAY keeps the placement it has, so the test places the sprite as the
    // state's entry would; the element update then runs and the render callback draws.
    App.AppState = kStatePlaying;
    const ActorDef& actor = ActorTables.ActorDefs[ElementTables.Elements[0].actorIndex];
    // At the camera's point: the middle of the view at any depth.
    ElementTables.Elements[0].x = static_cast<float>(CameraPosition.CameraX);
    ElementTables.Elements[0].y = static_cast<float>(CameraPosition.CameraY);
    ASSERT_TRUE(PlaceElement(0, actor.FlyFrames[0], false));
    StepClocks.FrameAdvanced = 1;
    UpdateAllElements();
    UnlockRenderTarget();
    RenderFrame();
    ASSERT_NE(Video.RenderTargetPixels, nullptr);

    const Element& hen = ElementTables.Elements[0];
    ASSERT_GE(hen.spriteIndex, 0);
    const Sprite& sprite = *Sprites.SpriteTable[hen.spriteIndex];
    ASSERT_TRUE(sprite.visible);
    const int ex0 = sprite.dstX, ey0 = sprite.dstY;
    const int ex1 = ex0 + sprite.clipWidth, ey1 = ey0 + sprite.clipHeight;
    ASSERT_GT(ex1, ex0);
    const auto onElement = [&](int x, int y) { return x >= ex0 && x < ex1 && y >= ey0 && y < ey1; };
    const auto inView = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < Startup.ScreenWidth && y < Startup.ScreenHeight;
    };

    // The element, in front of both layers.
    ASSERT_TRUE(inView((ex0 + ex1) / 2, (ey0 + ey1) / 2));
    EXPECT_EQ(ViewPixel((ex0 + ex1) / 2, (ey0 + ey1) / 2), Rgb565(200, 40, 80));

    int fx = 0, fy = 0, mx = 0, my = 0;
    LayerOrigin(0, fx, fy);
    LayerOrigin(1, mx, my);
    // Sample the main layer's opaque half and its transparent half, away from the element;
    // where the far picture lies under the transparent half it must show through.
    int mainSeen = 0, farSeen = 0;
    for (int py = 4; py < 160; py += 13)
        for (int px = 4; px < 200; px += 11) {
            const int x = mx + px, y = my + py;
            if (!inView(x, y) || onElement(x, y)) continue;
            const bool underFar = x >= fx && x < fx + 256 && y >= fy && y < fy + 256;
            if (px < 100) {
                EXPECT_EQ(ViewPixel(x, y), Rgb565(kMain[0], kMain[1], kMain[2])) << x << "," << y;
                ++mainSeen;
            } else if (underFar) {
                EXPECT_EQ(ViewPixel(x, y), Rgb565(kFar[0], kFar[1], kFar[2])) << x << "," << y;
                ++farSeen;
            }
        }
    EXPECT_GT(mainSeen, 10);
    EXPECT_GT(farSeen, 10);
}

}  // namespace
