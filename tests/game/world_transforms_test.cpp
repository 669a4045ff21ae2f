/*
 * Checks the conversions between screen pixels and world positions, the search for the nearest
 * place point and the placing of element sprites on the screen. The tests write camera, layer,
 * element and frame entries straight into the game's global tables, call one conversion and
 * compare the result with numbers worked out by hand. Because that state is shared with the code
 * under test, the entries a result depends on are set before the call, and the place points are
 * put back afterwards.
 */
#include "game/world_transforms.h"

#include "scene_fixture.h"

namespace {

class TransformTest : public SceneTest {};

TEST_F(TransformTest, ScreenAndWorldRoundTripAtNearMiddleAndFarDepths) {
    CameraPosition.CameraX = 120;
    CameraPosition.CameraY = -40;
    LayerTables.LayerCount = 1;
    LayerTables.MainLayer = 0;
    // The scale shrinks with depth, so one screen pixel covers about 1.4 world units at depth 0 (1
    // / 0.7) but 5 at depth 100 (1 / 0.2).
    for (int depth : {0, 50, 99}) {
        for (auto [sx, sy] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}}) {
            const ScreenPoint w = ScreenToWorld(sx, sy, depth);
            EXPECT_EQ(ScreenToWorldY(sy, depth), w.y);
            const ScreenPoint back =
                WorldToScreenPoint(static_cast<float>(w.x), static_cast<float>(w.y), depth);
            // Truncation both ways loses at most a pixel.
            EXPECT_NEAR(back.x, sx, 1) << depth;
            EXPECT_NEAR(back.y, sy, 1) << depth;
        }
    }
    // The screen centre (320, 240) maps onto the camera position, so x is exactly CameraX here.
    EXPECT_EQ(ScreenToWorld(320, 240, 0).x, 120);
    EXPECT_EQ(ScreenToWorld(420, 240, 0).x, 120 + 142);  // 100 / 0.7
    EXPECT_FLOAT_EQ(ParallaxScaleAt(0), 0.7f);
    EXPECT_FLOAT_EQ(ParallaxScaleAt(100), 0.2f);
}

TEST_F(TransformTest, WorldToScreenFollowsTheMainLayerScroll) {
    LayerTables.LayerCount = 2;
    LayerTables.MainLayer = 1;
    LayerTables.LevelLayers[1].scrollX = 55.0f;  // tenths
    LayerTables.LevelLayers[1].scrollY = -20.0f;
    // The scroll is added to the screen centre after division by ten: 320 + 5.5 is cut to 325, and
    // 240 - 2 gives 238.
    const ScreenPoint p = WorldToScreenPoint(0.0f, 0.0f, 0);
    EXPECT_EQ(p.x, 325);
    EXPECT_EQ(p.y, 238);
}

TEST_F(TransformTest, SpriteToWorldOfAPlacedSprite) {
    const int e = AddElement(0, 9, 0xF800, 0, 0);
    Sprite& s = *Sprites.SpriteTable[e];
    s.parallax = 1;
    s.Place(100, 50, 0, FrameStore.FrameTable[kFirstFrameSlot + e], kFirstFrameSlot + e, false);
    const ScreenPoint w = SpriteToWorld(e, 0);
    EXPECT_NEAR(w.x, 100, 1);
    EXPECT_NEAR(w.y, 50, 1);
    // Mirroring moves the reported x by one whole sprite width.
    s.mirrored = 1;
    EXPECT_EQ(SpriteToWorld(e, 0).x, w.x + s.width);
    EXPECT_EQ(SpriteToWorld(799, 0).x, 0);  // no such sprite
}

// The offset is the place point minus the position, 200 - 210 = -10, and a distance equal to the
// limit still counts as a hit.
TEST_F(TransformTest, NearestPlacePointTiesAndLimit) {
    const std::array<int, kPlacePointCount> saved = WorldTransforms.PlacePoints;
    WorldTransforms.PlacePoints = {100, 200, 300, 400, 500, 600, 700, 800};
    int offset = 0;
    EXPECT_EQ(NearestPlacePoint(210, 50, offset), 1);
    EXPECT_EQ(offset, -10);
    EXPECT_EQ(NearestPlacePoint(250, 50, offset), 1);  // a tie: the first
    EXPECT_EQ(offset, -50);
    EXPECT_EQ(NearestPlacePoint(250, 49, offset), -1);  // beyond the limit, offset still given
    EXPECT_EQ(offset, -50);
    EXPECT_EQ(NearestPlacePoint(-1000, 5000, offset), 0);
    EXPECT_EQ(offset, 1100);
    // EXPECT failures do not leave the test, so this restore is reached even when a check above
    // fails.
    WorldTransforms.PlacePoints = saved;
}

TEST_F(TransformTest, AnchoredPlacementByKind) {
    LayerTables.LayerCount = 3;
    LayerTables.MainLayer = 1;
    LayerTables.LevelLayers[1].scrollX = 100.0f;
    LayerTables.LevelLayers[1].scrollY = 50.0f;
    LayerTables.LevelLayers[2].scrollX = 300.0f;
    LayerTables.LevelLayers[2].scrollY = 0.0f;
    LayerTables.LevelLayers[2].offsetY = 7;
    const int e = AddElement(0, 11, 0xF800, 200, 100);
    const int frame = kFirstFrameSlot + e;
    FrameStore.FrameShiftX[frame] = 3;
    FrameStore.FrameShiftY[frame] = 2;
    Sprite& s = *Sprites.SpriteTable[e];
    // Kind -1 is a free element: position plus frame shift, 200 + 3 and 100 + 2. The camera kind
    // then subtracts the main layer's scroll in tenths, 203 - 10 and 102 - 5. The layer kind uses
    // its own layer: 203 - 30, and 102 - 0 + 7 for offsetY.
    struct Case {
        int kind, layer;
        bool mirrored;
        int x, y;
    } cases[] = {
        {-1, 0, false, 203, 102},
        {kAnchorCamera, 0, false, 193, 97},
        {kAnchorLayer, 2, false, 173, 109},
        {kAnchorLayer, 29, false, 203, 102},   // an empty layer
        {kAnchorLayer, 400, false, 203, 102},  // no such layer: free
        {-1, 0, true, 197 - 8, 98},            // mirrored: shift subtracted, hotspot mirrored
    };
    for (const Case& c : cases) {
        ElementTables.Elements[e].anchorKind = static_cast<int16_t>(c.kind);
        ElementTables.Elements[e].anchorLayer = static_cast<int16_t>(c.layer);
        const bool placed =
            c.mirrored ? PlaceElementSpriteMirrored(e, e, frame) : PlaceElementSprite(e, e, frame);
        EXPECT_TRUE(placed);
        EXPECT_EQ(s.screenX, c.x) << c.kind << " " << c.layer;
        EXPECT_EQ(s.screenY, c.y) << c.kind << " " << c.layer;
        EXPECT_EQ(s.mirrored, c.mirrored ? 1 : 0);
    }
    // A frame of -1, the frame kLastFrameSlot itself and sprite number 900 are all refused with
    // false.
    EXPECT_FALSE(PlaceElementSprite(e, e, -1));
    EXPECT_FALSE(PlaceElementSprite(e, e, kLastFrameSlot));
    EXPECT_FALSE(PlaceElementSprite(e, 900, frame));
}

}  // namespace
