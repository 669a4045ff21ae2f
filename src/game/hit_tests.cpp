/*
 * Decides what a shot point touches by reading single pixels and mask bits, and records the marks
 * such hits leave. The element test walks the draw list and reads sprite pixels; the layer tests
 * turn the screen point into a layer point, then ask the water and metal masks or the tile's own
 * surface. Water found by either route goes through StartSplash, which sets the delay that
 * UpdateSplash waits for. HitTests holds the draw list, decals and splash state they share. A tile
 * hit also needs Weapons.DecalArmed to be set beforehand.
 */
#include "game/hit_tests.h"

#include <cmath>
#include <cstddef>

#include "game/level_start.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/anim_stream.h"
#include "graphics/pixel_kernels.h"
#include "graphics/rgb565.h"
#include "graphics/sprite.h"
#include "graphics/surface_slot.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"
#include "platform/profile_store.h"
#include "platform/window_proc.h"
#include "sound/positional_sound.h"
#include "sound/sound_engine.h"
#include "sys/video.h"

HitTestsState HitTests;

namespace {

constexpr int kEggState = 22;
constexpr int kHoleShiftX = -21;
constexpr int kHoleShiftY = -33;
constexpr int kSplashShiftX = -24;
constexpr int kSplashShiftY = -10;
constexpr int kSplashSoundDelay = 15;

size_t At(int i) {
    return static_cast<size_t>(i);
}

void PlayEffect(int slot, int volume, int pan) {
    if (slot >= 0 && ShotSounds.play) ShotSounds.play(slot, volume, pan, 0);
}

// The flamer's flame only reaches so far; its rate is stored negated.
bool FlamerReaches(const Element& e) {
    // One stored value serves three units. With a rate of -40, an element in the egg state is
    // reached up to depth 60, one in depth mode while depth / 10 is at most 6 (so up to 69), and
    // the others while their scale is above 0.4.
    const int rate = Weapons.WeaponSpread[kWeaponFlamer];
    if (e.actionState == kEggState) return e.depth <= rate + 100;
    if (e.depthMode) return e.depth / 10 <= rate / 10 + 10;
    return -rate / 100.0 < e.scale;
}

bool Skipped(const Element& e, int nearDepth, int farDepth) {
    if (e.actionState == 0 || !e.active) return true;
    // With the shotgun or the laser, an element in this state whose loopsCount is 1 does not stop
    // the shot, which goes on to what lies behind it.
    if ((Weapons.CurrentWeapon == kWeaponShotgun || Weapons.CurrentWeapon == kWeaponLaser) &&
        e.actionState == kEggState && e.loopsCount == 1)
        return true;
    // This check has to stay ahead of the ActorDefs lookup below, which uses the index directly.
    if (e.actorIndex < 0 || e.actorIndex >= kActorDefCount) return true;
    if (ActorTables.ActorDefs[At(e.actorIndex)].ShtTransp) return true;
    // Water passes although it cannot be destroyed, because HitTestElements has to find it to
    // start the splash.
    if (!e.destroyable && !e.water) return true;
    return e.depth < nearDepth || e.depth > farDepth;
}

// The decoded pixel under (px, py) of the sprite's picture; 0 (transparent) wherever it
// cannot be read.
uint16_t SpritePixel(const Sprite& s, int px, int py, int* rowLength) {
    // Pictures are in memory in software mode and on surfaces otherwise. px and py must not be
    // negative: only the upper bounds are tested here, and the caller's box test ensures the rest.
    if (Sprites.SoftwareDrawMode) {
        const uint16_t* picture = s.inPlacePicture != nullptr ? s.inPlacePicture : s.decodeBuffer;
        if (picture == nullptr) return 0;
        const int w = Image16Width(picture), h = Image16Height(picture);
        *rowLength = w;
        if (px >= w || py >= h) return 0;
        // The pixels start two words into the picture. In a picture 10 wide, point (3, 2) is word
        // 2 + 20 + 3 = 25.
        const size_t index = 2 + static_cast<size_t>(py) * w + px;
        // The size in words is known for the sprite's own buffer; an in-place picture is bounded
        // by its width and height alone.
        if (picture == s.decodeBuffer && index >= s.decodeBufferWords) return 0;
        return picture[index];
    }
    *rowLength = s.rowLength;
    if (s.surfaceIndex < 0 || s.surfaceIndex >= kSurfaceTableSize) return 0;
    SurfaceSlot* shared = s.sharedPicture.Slot();
    // A shared picture that is held but has no slot reads as transparent, rather than falling back
    // to the sprite's own surface, which is used when nothing is shared.
    if (s.sharedPicture.Held() && shared == nullptr) return 0;
    SurfaceSlot& slot = shared != nullptr ? *shared : SurfaceTable[At(s.surfaceIndex)];
    if (slot.Lock() != 0) return 0;
    uint16_t pixel = 0;
    if (px < slot.pitch && py < sys::SurfaceHeight(slot.surface))
        pixel = slot.pixels[static_cast<size_t>(py) * slot.pitch + px];
    slot.Unlock();
    return pixel;
}

// The shot point within the layer's image, pixels.
void LayerPoint(const LevelLayer& L, int x, int y, int* lx, int* ly) {
    *lx = static_cast<int>(std::trunc(L.scrollX / 10.0 - L.offsetX + x));
    *ly = static_cast<int>(std::trunc(L.scrollY / 10.0 - L.offsetY + y));
}

bool MaskHit(const uint8_t* bytes, uint32_t size, int x, int y) {
    // The bytes are checked against their size before a mask is made from them; a mask that fails
    // the check counts as a miss.
    if (CheckHitMask(bytes, size) != 0) return false;
    const HitMask mask = MakeHitMask(bytes);
    return TestHitMask(&mask, x, y);
}

// Fills a free slot while the tile's surface is still locked by the caller. savedPixels and sprite
// are left as they are, as the sprite belongs to the slot and outlives the decal.
void FillDecal(ImpactDecal& d, int slot, int layer, const LevelLayer& L, int x, int y, int tx,
               int ty, int pitch, int height, const SurfaceSlot& surface, int surfaceSlot,
               bool splash) {
    d.layer = layer;
    d.scrollX = static_cast<int>(L.scrollX);
    d.scrollY = static_cast<int>(L.scrollY);
    d.shotX = x;
    d.shotY = y;
    d.tilePitch = pitch;
    d.tileHeight = height;
    d.tilePixels = surface.pixels;
    d.surfaceSlot = surfaceSlot;
    d.frameCount = kDecalFrameCount;
    d.id = slot + 2;
    if (splash) {
        // The shift turns the hit point into the picture's top left corner: a hit at (100, 80) in
        // the tile puts a splash at (76, 70) and a hole at (79, 47).
        d.x = tx + kSplashShiftX;
        d.y = ty + kSplashShiftY;
        d.kind = kDecalKindSplash;
        d.firstFrame = 0;
        d.large = 0;
        d.colour = kSplashDecalColour;
    } else {
        d.x = tx + kHoleShiftX;
        d.y = ty + kHoleShiftY;
        d.kind = kDecalKindHole;
        // Three of four shotgun holes are the large variant. The weapon is tested first, so other
        // weapons do not use up a random number here.
        if (Weapons.CurrentWeapon == kWeaponShotgun && GameRand() % 4 != 0) {
            d.firstFrame = 8;
            d.large = 1;
        } else {
            d.firstFrame = 3 + GameRand() % 3;
            d.large = 0;
        }
        // Separate statements fix the order of the random draws; as arguments of one call their
        // order would be unspecified. Red and green fall in 170 to 239, blue in 200 to 249.
        const int red = 170 + GameRand() % 70;
        const int green = 170 + GameRand() % 70;
        const int blue = 200 + GameRand() % 50;
        d.colour = Rgb565FromRgb888(red, green, blue);
    }
    d.inUse = 1;
}

}  // namespace

int HitTestElements(int x, int y, int nearDepth, int farDepth, int* hitX, int* hitY, float* falloff,
                    int* side) {
    const int count =
        HitTests.DrawListCount < kDrawListCapacity ? HitTests.DrawListCount : kDrawListCapacity;
    // What was drawn last lies in front, so the first solid pixel found going backwards is the
    // visible one.
    for (int i = count - 1; i >= 0; --i) {
        const int index = HitTests.DrawList[At(i)];
        // The list is from the last drawn frame, so an index may no longer fit the current element
        // count.
        if (index < 0 || index >= ElementTables.ElementCount || index >= kElementCount) continue;
        const Element& e = ElementTables.Elements[At(index)];
        if (Weapons.CurrentWeapon == kWeaponFlamer && !FlamerReaches(e)) continue;
        if (Skipped(e, nearDepth, farDepth)) continue;
        if (e.spriteIndex < 0 || e.spriteIndex >= kSpriteTableSize) continue;
        const Sprite* s = Sprites.SpriteTable[At(e.spriteIndex)];
        if (s == nullptr || !s->visible) continue;

        // A stream sprite on a surface is measured by its row length and surface height instead of
        // its picture size.
        const bool streamOnSurface = s->frameStream && !Sprites.SoftwareDrawMode;
        const int width = streamOnSurface ? s->rowLength : s->width;
        const int height = streamOnSurface ? s->surfaceHeight : s->height;
        const int sx = s->screenX, sy = s->screenY;
        // Both edges are exclusive: at screenX 100 and width 40, x from 101 to 139 counts. This
        // also keeps the pixel coordinates handed to SpritePixel above zero.
        if (!(sx < x && x < sx + width && sy < y && y < sy + height)) continue;

        int rowLength = 0;
        // A transparent pixel lets the shot through to the next element behind.
        if (SpritePixel(*s, x - sx, y - sy, &rowLength) == 0) continue;

        *side = x - sx >= rowLength / 2 ? 1 : 0;
        // A stream hit is reported at the shot point with full strength, other hits at the
        // sprite's centre with a strength that falls off towards the edge.
        if (s->frameStream) {
            *hitX = x;
            *hitY = y;
            *falloff = 1.0f;
        } else {
            *hitX = sx + width / 2;
            *hitY = sy + height / 2;
            if (Weapons.CurrentWeapon == kWeaponLaser || Weapons.CurrentWeapon == kWeaponFlamer ||
                width / 2 <= 0) {
                *falloff = 1.0f;
            } else {
                const float dx = static_cast<float>(x - *hitX), dy = static_cast<float>(y - *hitY);
                const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));
                // With a width of 80, a shot 30 pixels from the centre gives 1 - 30 / 40 = 0.25.
                // Corners can lie further out than half the width, hence the floor at 0.
                const float f = 1.0f - static_cast<float>(d) / static_cast<float>(width / 2);
                *falloff = f < 0.0f ? 0.0f : f;
            }
        }
        // Water ends the search, so nothing behind it is hit. The output values are already
        // written by then; the result -1 tells the caller there is no element.
        if (e.water) {
            StartSplash();
            return -1;
        }
        return index;
    }
    return -1;
}

bool HitTestLayers(int x, int y, int layer) {
    if (layer < 0 || layer >= kLevelLayerCount) return false;
    const LevelLayer& L = LayerTables.LevelLayers[At(layer)];
    int lx = 0, ly = 0;
    LayerPoint(L, x, y, &lx, &ly);
    bool water = false, metal = false;
    // Water and metal are tested independently, so one shot can count as both. The flamer makes no
    // splash on a layer.
    if (L.waterMaskLoaded && Weapons.CurrentWeapon != kWeaponFlamer &&
        MaskHit(L.waterMask, LayerTables.WaterMaskSizes[At(layer)], lx, ly)) {
        // The forced decal is a splash whatever SplashDecalNext says, and it ignores the layer's
        // shootSign.
        HitTestLayerTile(x, y, layer, 1);
        StartSplash();
        water = true;
    }
    if (L.metalMaskLoaded && Weapons.CurrentWeapon >= kWeaponPistol &&
        Weapons.CurrentWeapon <= kWeaponMinigun &&
        MaskHit(L.metalMask, LayerTables.MetalMaskSizes[At(layer)], lx, ly)) {
        const int sound = HitTests.RicochetSounds[At(GameRand() % 3)];
        PlayEffect(sound, ScaleEffectsVolume(GetEffectsVolume()),
                   PanFromScreenX(MainWindow.MouseX));
        metal = true;
    }
    return water || metal;
}

// Returns 1 when the point lies on a solid tile pixel and a decal was armed, even if no decal slot
// was free.
int HitTestLayerTile(int x, int y, int layer, int forceDecal) {
    if (layer < 0 || layer >= kLevelLayerCount) return 0;
    const LevelLayer& L = LayerTables.LevelLayers[At(layer)];
    int lx = 0, ly = 0;
    LayerPoint(L, x, y, &lx, &ly);
    if (lx <= 0 || ly <= 0) return 0;
    // With tiles of 256 pixels, lx = 600 is column 2 and tx = 88.
    const int column = lx / kLayerTileSize, row = ly / kLayerTileSize;
    if (column >= L.tilesAcross || row >= L.tilesDown || column >= kLayerTileGrid ||
        row >= kLayerTileGrid)
        return 0;
    const size_t r = At(row), c = At(column);
    const int tx = lx % kLayerTileSize, ty = ly % kLayerTileSize;
    const int x0 = L.tileX[r][c], y0 = L.tileY[r][c];
    const int w = L.tileWidth[r][c], h = L.tileHeight[r][c];
    // The tile's picture may cover just a part of its square; outside that rectangle there is
    // nothing to hit.
    if (tx < x0 || tx >= x0 + w || ty < y0 || ty >= y0 + h) return 0;
    const int surfaceSlot = L.tileSlot[r][c];
    if (L.tileEmpty[r][c] || surfaceSlot < 0 || surfaceSlot >= kSurfaceTableSize) return 0;

    SurfaceSlot& surface = SurfaceTable[At(surfaceSlot)];
    if (surface.Lock() != 0) {
        DebugPrint("Lock 407");
        return 0;
    }
    const int px = tx - x0, py = ty - y0;
    const bool inside = px < surface.pitch && py < sys::SurfaceHeight(surface.surface);
    const uint16_t pixel =
        inside ? surface.pixels[static_cast<size_t>(py) * surface.pitch + px] : 0;
    if (pixel == 0 || !Weapons.DecalArmed) {
        surface.Unlock();
        return 0;
    }
    // One arming serves one tile hit: it is used up even where the layer takes no decal, so
    // further layers tested for the same shot get none.
    Weapons.DecalArmed = 0;
    if ((L.shootSign || forceDecal) && Weapons.CurrentWeapon != kWeaponFlamer) {
        const int slot = FindFreeDecalSlot();
        if (slot >= 0)
            FillDecal(HitTests.ImpactDecals[At(slot)], slot, layer, L, x, y, tx, ty, surface.pitch,
                      h, surface, surfaceSlot, HitTests.SplashDecalNext || forceDecal);
    }
    surface.Unlock();
    return 1;
}

int FindFreeDecalSlot() {
    for (int i = 0; i < kImpactDecalCount; ++i) {
        if (!HitTests.ImpactDecals[At(i)].inUse) return i;
    }
    return -1;
}

void StartSplash() {
    HitTests.SplashDecalNext = 1;
    HitTests.SplashPending = 1;
    // A hit at tick 100 sets tick 115, and UpdateSplash waits until the clock is past it, so the
    // sound comes at 116. Another water hit before then moves the sound back.
    HitTests.SplashSoundTick = StepClocks.GameTick + kSplashSoundDelay;
}

void UpdateSplash() {
    // SplashPending is not looked at here, so testing it is up to the caller.
    if (StepClocks.GameTick <= HitTests.SplashSoundTick) return;
    HitTests.SplashPending = 0;
    PlayEffect(HitTests.SplashSound, GetEffectsVolume(), kCentrePan);
}

void ResetHitTestsState() {
    HitTests.DrawListCount = 0;
    ClearImpactDecals();
    HitTests.SplashPending = 0;
    HitTests.SplashSoundTick = 0;
    HitTests.SplashDecalNext = 0;
}

// Decodes the actor's first fly frame onto the sprite's surface. False means a check or the lock
// failed beforehand, or the decoder answered 0; a picture too large for the surface gives true,
// like any other non-zero answer.
bool AdvanceStreamFrame(int, int actor, int sprite) {
    if (Sprites.SoftwareDrawMode) return false;
    if (actor < 0 || actor >= kActorDefCount || sprite < 0 || sprite >= kSpriteTableSize)
        return false;
    Sprite* s = Sprites.SpriteTable[At(sprite)];
    ActorDef& a = ActorTables.ActorDefs[At(actor)];
    if (s == nullptr || a.FlyFrameCount <= 0) return false;
    const int frame = a.FlyFrames[0];
    if (frame < 0 || frame >= kFrameTableSize || FrameStore.FrameTable[At(frame)] == nullptr)
        return false;
    if (s->surfaceIndex < 0 || s->surfaceIndex >= kSurfaceTableSize) return false;
    SurfaceSlot& slot = SurfaceTable[At(s->surfaceIndex)];
    if (slot.Lock() != 0) return false;
    int answer = 0;
    // The decoder knows the row length but not the surface's height.
    if (s->rowLength <= slot.pitch &&
        a.FrameStream.header.height <= sys::SurfaceHeight(slot.surface))
        answer = DecodeAnimFrameToSurface(&a.FrameStream, FrameStore.FrameTable[At(frame)]->Bytes(),
                                          0, 0, s->rowLength, slot.pixels, nullptr);
    else
        answer = -1;
    slot.Unlock();
    return answer != 0;
}
