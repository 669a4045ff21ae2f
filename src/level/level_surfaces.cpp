/*
 * Fills SurfaceTable with the pictures of a level: element surfaces first, from slot 0, then the
 * tiles of each layer behind them. BuildLevelSurfaces directs this, redrawing the elements from
 * ElementSurfaceList unless a full build is asked for, and then decoding the layer images tile by
 * tile. NextSurfaceSlot is the shared counter that places the tiles, so ElementSurfaceCount must
 * be settled before tiles are built. Surfaces are written only between lock and unlock in the tile
 * and stream paths, and a failed create or lock is fatal.
 */
#include "level/level_surfaces.h"

#include <cstdio>

#include "graphics/sprite.h"
#include "graphics/sprite_frame.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/content_errors.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_resources.h"

LevelSurfacesState LevelSurfaces;

namespace {

// Slots 250..259 are never given to tiles.
constexpr int kSkippedSlotFirst = 250;
constexpr int kSkippedSlotEnd = 260;
constexpr int kTilePixelsOnly = 128;  // the decoder writes no Image16 header

[[noreturn]] void SurfaceFatal(const char* what, int slot) {
    char word[64];
    std::snprintf(word, sizeof word, "%s surface %d", what, slot);
    LevelFatal(kSurfaceFailed, nullptr, word);
}

void RebuildElementSurfaces() {
    for (int i = 0; i < LevelLoader.ElementSurfaceCount && i < kElementSurfaceListSize; ++i) {
        // The position in the list is also the slot number: record i describes surface i.
        const ElementSurfaceRecord& r = LevelSurfaces.ElementSurfaceList[i];
        uint16_t* pixels = CreateLockedSurface(i, r.rowLength, r.height);
        Sprite* sprite = r.spriteIndex >= 0 && r.spriteIndex < kSpriteTableSize
                             ? Sprites.SpriteTable[r.spriteIndex]
                             : nullptr;
        // The surface was just created anew, so the sprite has to be pointed at its new pixels
        // before anything is decoded.
        if (sprite != nullptr) sprite->decodeBuffer = pixels;
        SurfaceTable[i].Unlock();
        if (sprite == nullptr) continue;
        if (!sprite->frameStream) {
            sprite->DecodeFrame(sprite->frame, nullptr);
            sprite->lastDecodedFrame = sprite->frame;
            continue;
        }
        if (r.actorIndex < 0 || r.actorIndex >= kActorDefCount) continue;
        ActorDef& actor = ActorTables.ActorDefs[r.actorIndex];
        // A stream cannot be drawn at one frame directly, so it is replayed from its beginning.
        // The frame number is passed by value, which fixes the count before the stream is set up
        // again.
        RunFrameStream(*sprite, actor, actor.FrameStream.currentFrame);
    }
}

void BuildTileSurfaces(int layerIndex) {
    const auto k = static_cast<size_t>(layerIndex);
    const uint8_t* image = LayerTables.LayerImages[k];
    const uint32_t size = LayerTables.LayerImageSizes[k];
    // An image that fails the check leaves the layer's fields as they were and takes no slots.
    if (CheckLayerImage(image, size) != 0) return;
    LevelLayer& layer = LayerTables.LevelLayers[k];
    LayerTables.LayerAlphaOffset[k] = LoadU32(image);
    layer.alphaKind = LoadU16(image + 8);
    layer.tilesAcross = LoadU16(image + 12);
    layer.tilesDown = LoadU16(image + 14);
    layer.imageWidth = LoadU16(image + 16);
    layer.imageHeight = LoadU16(image + 18);
    const uint8_t* entry = image + LoadU32(image + 4);
    for (int row = 0; row < layer.tilesDown; ++row) {
        // The step to the next entry stands in the loop header, so an empty tile that leaves by
        // continue is still stepped over.
        for (int col = 0; col < layer.tilesAcross; ++col, entry += kLayerTileEntrySize) {
            if (LevelLoader.NextSurfaceSlot >= kSurfaceTableSize) {
                // Its own box, not a content error's.
                ShowMessageBox("Too many surfaces", kTooManySurfaces.caption);
                LevelFatal(kTooManySurfaces);
            }
            const uint32_t block = LoadU32(entry);
            const int width = LoadU16(entry + 16);
            const int height = LoadU16(entry + 18);
            layer.tileX[row][col] = LoadU16(entry + 8);
            layer.tileY[row][col] = LoadU16(entry + 10);
            layer.tileWidth[row][col] = width;
            layer.tileHeight[row][col] = height;
            // An empty tile uses up no surface; its slot of -1 and the empty flag mark that there
            // is nothing to draw.
            if (width == 0 && height == 0) {
                layer.tileEmpty[row][col] = 1;
                layer.tileSlot[row][col] = -1;
                continue;
            }
            const int slotIndex = LevelLoader.NextSurfaceSlot;
            layer.tileSlot[row][col] = slotIndex;
            layer.tileEmpty[row][col] = 0;
            uint16_t* pixels = CreateLockedSurface(slotIndex, width, height);
            SurfaceSlot& slot = SurfaceTable[slotIndex];
            layer.tilePitch[row][col] = slot.pitch;
            // The pitch is read only after the slot was created and locked. The length passed is
            // what remains of the image from the tile's data on: offset 1000 in 5000 bytes leaves
            // 4000.
            DecodeRle16(image + block, size - block, slot.pitch, height, pixels, kTilePixelsOnly);
            slot.Unlock();
            ++LevelLoader.NextSurfaceSlot;
            // After slot 249 the counter becomes 250 and jumps to 260, keeping the reserved range
            // free.
            if (LevelLoader.NextSurfaceSlot >= kSkippedSlotFirst &&
                LevelLoader.NextSurfaceSlot < kSkippedSlotEnd)
                LevelLoader.NextSurfaceSlot = kSkippedSlotEnd;
        }
    }
}

}  // namespace

void RunFrameStream(Sprite& sprite, ActorDef& actor, int frames) {
    // The whole stream lies in the data of the actor's first fly frame. Without that frame or a
    // valid surface nothing is drawn and no error is raised.
    const int16_t firstSlot = actor.FlyFrameCount > 0 ? actor.FlyFrames[0] : -1;
    const SpriteFrame* first =
        firstSlot >= 0 && firstSlot < kFrameTableSize ? FrameStore.FrameTable[firstSlot] : nullptr;
    if (first == nullptr || sprite.surfaceIndex < 0 || sprite.surfaceIndex >= kSurfaceTableSize)
        return;
    SurfaceSlot& slot = SurfaceTable[sprite.surfaceIndex];
    if (slot.Lock() != 0) SurfaceFatal("lock", sprite.surfaceIndex);
    InitAnimSurface(&actor.FrameStream, sprite.rowLength, first->Bytes(), first->size, slot.pixels);
    // Each pass decodes one more frame onto the same pixels; with 0 frames only the set-up above
    // takes place.
    for (int i = 0; i < frames; ++i)
        DecodeAnimFrameToSurface(&actor.FrameStream, first->Bytes(), 0, 0, sprite.rowLength,
                                 slot.pixels, nullptr);
    slot.Unlock();
}

uint16_t* CreateLockedSurface(int slot, int width, int height) {
    if (slot < 0 || slot >= kSurfaceTableSize) SurfaceFatal("create", slot);
    SurfaceSlot& surface = SurfaceTable[slot];
    if (surface.Create(width, height, true) != 0) SurfaceFatal("create", slot);
    if (surface.Lock() != 0) SurfaceFatal("lock", slot);
    // The surface is returned still locked: the caller writes the pixels and must then call
    // Unlock.
    return surface.pixels;
}

void BuildLevelSurfaces(bool full) {
    if (!full) RebuildElementSurfaces();
    // Starting again behind the elements makes a rebuild assign the same tile slots as before,
    // provided the layers are unchanged.
    LevelLoader.NextSurfaceSlot = LevelLoader.ElementSurfaceCount;
    if (full || LevelLoader.LevelLoaded) {
        for (int i = 0; i < LayerTables.LayerCount && i < kLevelLayerCount; ++i)
            BuildTileSurfaces(i);
    }
    // This is one past the last slot used and may include the ten skipped slots, so it is a bound
    // for loops, not the exact number of surfaces.
    LevelLoader.LevelSurfaceCount = LevelLoader.NextSurfaceSlot;
}

void BuildLayerSurfaces() {
    BuildLevelSurfaces(true);
}

void ResetLevelSurfacesState() {
    LevelSurfaces = LevelSurfacesState{};
}
