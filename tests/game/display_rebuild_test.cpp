// A complete level's surfaces after the display is made again: the game's reload hook rebuilds
// them as they were (the level and its readers: level/complete_level_fixture.h).
#include <vector>

#include "game/background.h"
#include "graphics/anim_stream.h"
#include "graphics/display.h"
#include "level/complete_level_fixture.h"

namespace {

// The level is played on past its freshly loaded state before the display is remade. A hook that
// only repeated the first load would put back the hen's first frame and the stream's first
// picture, and the comparisons below would fail.
TEST_F(CompleteLevelTest, SurfacesDroppedByADisplayChangeAreRebuiltAsTheyWere) {
    Load("LEVEL07");
    const int hen = ElementNamed("HEN"), runner = ElementNamed("RUNNER");
    ShowAll();
    // Play on: the hen shows its second frame, the stream has drawn two more frames.
    Sprite* henSprite = ElementSprite(hen);
    const ActorDef& henActor = ActorTables.ActorDefs[ElementTables.Elements[hen].actorIndex];
    const int second = henActor.FlyFrames[1];
    // Placing the sprite with another frame makes it decode that frame. The assertion below proves
    // this, as otherwise the hen would enter the snapshot unchanged.
    henSprite->Place(CameraPosition.CameraX, CameraPosition.CameraY, 40,
                     FrameStore.FrameTable[second], second, false);
    ASSERT_EQ(henSprite->lastDecodedFrame, FrameStore.FrameTable[second]);
    Sprite* runSprite = ElementSprite(runner);
    ActorDef& runActor = ActorTables.ActorDefs[ElementTables.Elements[runner].actorIndex];
    SurfaceSlot& runSlot = SurfaceTable[runSprite->surfaceIndex];
    const SpriteFrame* stream = FrameStore.FrameTable[runActor.FlyFrames[0]];
    ASSERT_EQ(runSlot.Lock(), 0);
    // One stream picture is already drawn, so two more decodes leave currentFrame at 3 and the
    // third picture, index 2, on the surface.
    for (int i = 0; i < 2; ++i)
        DecodeAnimFrameToSurface(&runActor.FrameStream, stream->Bytes(), 0, 0, runSprite->rowLength,
                                 runSlot.pixels, nullptr);
    runSlot.Unlock();
    ASSERT_EQ(runActor.FrameStream.currentFrame, 3);
    ExpectSurfaceShows(runner, StreamFrames()[2]);

    struct SpriteState {
        int surfaceIndex, rowLength, surfaceHeight, mirrored, width, height;
        const SpriteFrame* frame;
        const SpriteFrame* lastDecoded;
        bool operator==(const SpriteState&) const = default;
    };
    // Run once before and once after the change. Elements without a sprite are skipped, so a
    // sprite lost or gained also makes the two lists differ.
    auto sprites = [] {
        std::vector<SpriteState> states;
        for (int e = 0; e < ElementTables.ElementCount; ++e) {
            const Sprite* s = ElementSprite(e);
            if (s == nullptr) continue;
            states.push_back({s->surfaceIndex, s->rowLength, s->surfaceHeight, s->mirrored,
                              s->width, s->height, s->frame, s->lastDecodedFrame});
        }
        return states;
    };
    const std::vector<std::vector<uint16_t>> pixels = SurfacePixels();
    const std::vector<SpriteState> before = sprites();
    const int surfaces = LevelLoader.LevelSurfaceCount;

    // The display is made again: every surface is gone, and the reload hook rebuilds them.
    SurfaceReloadCallback = OnDisplayRecreated;
    ASSERT_EQ(CreateDisplay(1, Startup.ScreenWidth, Startup.ScreenHeight, 16, 1024, 1024, 0), 0);
    SurfaceReloadCallback = nullptr;

    EXPECT_EQ(LevelLoader.LevelSurfaceCount, surfaces);
    EXPECT_EQ(SurfacePixels(), pixels);
    EXPECT_EQ(sprites(), before);
    // The third picture must come back without the stream moving on, or the next step would skip a
    // picture.
    EXPECT_EQ(runActor.FrameStream.currentFrame, 3);
    for (int e = 0; e < ElementTables.ElementCount; ++e) {
        const Sprite* s = ElementSprite(e);
        if (s == nullptr) continue;
        SurfaceSlot& slot = SurfaceTable[s->surfaceIndex];
        ASSERT_EQ(slot.Lock(), 0);
        // The old pixel memory went with the old surfaces, so each sprite must now decode into its
        // new one.
        EXPECT_EQ(s->decodeBuffer, slot.pixels) << e;
        slot.Unlock();
    }
    // These compare with known pictures, so a snapshot that was already wrong cannot pass by
    // matching itself.
    ExpectSurfaceShows(hen, Pattern(7, 5, 2));
    ExpectSurfaceShows(runner, StreamFrames()[2]);
    ExpectTilesShow(0, LayerPicture(1));
}

}  // namespace
