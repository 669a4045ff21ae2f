// The boss bars of the sample's level 10: the level start builds the five gauges, and the
// boss counters draw each bar's picture, filled to its value, at every percentage.
#include "data/sample_play_fixture.h"
#include "frontend/loading_screen.h"
#include "frontend/panels.h"
#include "game/boss_phase.h"
#include "game/recipe_objects.h"
#include "game/scene_effects.h"
#include "graphics/display.h"
#include "graphics/pixel_kernels.h"

namespace {

using SampleBossGaugeTest = SamplePlayTest;

TEST_F(SampleBossGaugeTest, EveryBarDrawsItsPictureAtEveryPercentage) {
    StartSampleLevel("level10", 10, 0);
    for (int g = 0; g < kBossGaugeCount; ++g) {
        ASSERT_NE(Loading.BossGaugeBars[g].sprite, nullptr) << g;
        EXPECT_EQ(Loading.BossGaugeBars[g].sprite, GaugeSprites[g]) << g;
    }
    // The bars stand around the world point (2065, 244) of the main layer: scrolled there,
    // all five show.
    LevelLayer& main = LayerTables.LevelLayers[LayerTables.MainLayer];
    main.scrollX = static_cast<float>((2065 - CameraPosition.CameraX) * 10);
    main.scrollY = static_cast<float>((244 - CameraPosition.CameraY) * 10);
    BossPhase.BossPhase10 = 4;
    SceneEffects.ThirdBossInPlay = 1;
    Panels.WeaponChooserOpen = 0;
    SceneEffects.BossTrackedElement = 0;
    ElementTables.Elements[0].sequenceNumber =
        5;  // the fifth bar shows while the tracked boss is in sequences 5-7

    for (int percent = 1; percent <= 100; ++percent) {
        SCOPED_TRACE(percent);
        RecipeObjects.EnergyBarPercent.fill(percent);
        ASSERT_EQ(LockRenderTarget(), 0);
        DrawBossCounters();
        for (int g = 0; g < kBossGaugeCount; ++g) {
            const GaugeBar& bar = Loading.BossGaugeBars[g];
            const Sprite& sprite = *bar.sprite;
            ASSERT_TRUE(sprite.visible) << "bar " << g;
            ASSERT_EQ(sprite.clipWidth, bar.width + 2) << "bar " << g;
            ASSERT_EQ(sprite.clipHeight, bar.height + 2) << "bar " << g;
            const uint16_t* picture = Image16Pixels(bar.pixels);
            int differing = 0;
            for (int y = 0; y < bar.height + 2; ++y)
                for (int x = 0; x < bar.width + 2; ++x) {
                    const int sx = Video.ViewOffsetX + sprite.dstX + x,
                              sy = Video.ViewOffsetY + sprite.dstY + y;
                    differing +=
                        Video.RenderTargetPixels[static_cast<size_t>(sy) * Video.RenderTargetPitch +
                                                 sx] !=
                        picture[static_cast<size_t>(y) * (bar.width + 2) + x];
                }
            EXPECT_EQ(differing, 0) << "bar " << g;
            // Columns 0 to the filled count are coloured, the rest dark blue.
            const int filled = static_cast<int>(static_cast<float>(bar.width) *
                                                (static_cast<float>(percent) / 100.0f));
            for (int j = 0; j < bar.width; ++j) {
                const uint16_t p = picture[static_cast<size_t>(bar.width + 2) + 1 + j];
                if ((p == kGaugeEmptyPixel) != (filled == 0 || j > filled)) {
                    ADD_FAILURE() << "bar " << g << " column " << j << " of " << filled;
                    break;
                }
            }
        }
        UnlockRenderTarget();
        for (int v : RecipeObjects.EnergyBarPercent) EXPECT_EQ(v, 0);  // each value is taken once
    }
    ElementTables.Elements[0].sequenceNumber = 0;
    BossPhase.BossPhase10 = 0;
    SceneEffects.ThirdBossInPlay = 0;
    SceneEffects.BossTrackedElement = -1;
}

}  // namespace
