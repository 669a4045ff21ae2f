/*
 * Converts points between screen and world space and places element sprites on the screen. Both
 * conversions work about the screen centre and the camera position, with a scale that falls as
 * depth grows: the way to the world divides by it, the way to the screen multiplies. Placement
 * applies no such scale here; it shifts the element by the scroll of the layer it is anchored to
 * and hands the result to the sprite. Scrolls are divided by 10 wherever they meet pixel
 * coordinates.
 */
#include "game/world_transforms.h"

#include <cstdlib>

#include "game/camera.h"
#include "graphics/sprite.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "platform/setup_state.h"

WorldTransformsState WorldTransforms;

void ResetWorldTransformsState() {
    WorldTransforms = WorldTransformsState{};
}

namespace {

Sprite* SpriteAt(int sprite) {
    if (sprite < 0 || sprite >= kSpriteTableSize) return nullptr;
    return Sprites.SpriteTable[sprite];
}

// An index outside the layer table falls back to layer 0, so callers can use the reference without
// a test.
const LevelLayer& MainLayerRecord() {
    const int m = LayerTables.MainLayer >= 0 && LayerTables.MainLayer < kLevelLayerCount
                      ? LayerTables.MainLayer
                      : 0;
    return LayerTables.LevelLayers[m];
}

float SafeScale(int depth) {
    const float s = ParallaxScaleAt(depth);
    // Depths come from content; a scale of 0 would divide by zero (depth 180).
    return s == 0.0f ? 1.0f : s;
}

bool Place(int element, int sprite, int frameSlot, bool mirrored) {
    if (element < 0 || element >= kElementCount) return false;
    Sprite* s = SpriteAt(sprite);
    if (!s || frameSlot < 0 || frameSlot >= kLastFrameSlot) return false;
    SpriteFrame* frame = FrameStore.FrameTable[frameSlot];
    if (!frame) return false;
    const Element& el = ElementTables.Elements[element];
    float x = el.x, y = el.y;
    // With scrollX at 250 an element at x 100 lands at 75. An anchor kind other than these two, or
    // an anchor layer out of range, leaves the element's own coordinates as they are.
    if (el.anchorKind == kAnchorCamera) {
        const LevelLayer& main = MainLayerRecord();
        x -= main.scrollX / 10.0f;
        y -= main.scrollY / 10.0f;
    } else if (el.anchorKind == kAnchorLayer && el.anchorLayer >= 0 &&
               el.anchorLayer < kLevelLayerCount) {
        const LevelLayer& layer = LayerTables.LevelLayers[el.anchorLayer];
        x -= layer.scrollX / 10.0f;
        y = y - layer.scrollY / 10.0f + static_cast<float>(layer.offsetY);
    }
    const int shiftX = FrameStore.FrameShiftX[frameSlot];
    const int shiftY = FrameStore.FrameShiftY[frameSlot];
    x += static_cast<float>(mirrored ? -shiftX : shiftX);
    y += static_cast<float>(mirrored ? -shiftY : shiftY);
    // The flag is written only on a change, so a sprite that keeps its direction also keeps its
    // decoded frame.
    if (s->mirrored != (mirrored ? 1 : 0)) {
        s->mirrored = mirrored ? 1 : 0;
        s->lastDecodedFrame = nullptr;  // decode again the other way round
    }
    return s->Place(TruncClamped(x), TruncClamped(y), el.depth, frame, frameSlot, mirrored);
}

}  // namespace

int TruncClamped(float v) {
    // The negated comparison is also true for NaN, which fails every ordered test. The limits are
    // the outermost floats inside the int range, as casting a float beyond it is undefined.
    if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483647;
    if (!(v < 2147483520.0f)) return 2147483647;
    return static_cast<int>(v);
}

float ParallaxScaleAt(int depth) {
    // Depth 40 gives 0.5 and depth 100 gives 0.2; at 140 the result is 0, and deeper values turn
    // negative.
    return static_cast<float>(100 - depth) / 200.0f + 0.2f;
}

ScreenPoint SpriteToWorld(int sprite, int depth) {
    const Sprite* s = SpriteAt(sprite);
    if (!s) return {};
    const float scale = SafeScale(depth);
    ScreenPoint p;
    // With a screen 640 wide, screenX 420 and a scale of 0.5, the point lies (420 - 320) / 0.5 =
    // 200 to the right of the camera.
    p.x = TruncClamped(static_cast<float>(CameraPosition.CameraX) +
                       static_cast<float>(s->screenX - Startup.ScreenWidth / 2) / scale);
    p.y = TruncClamped(static_cast<float>(CameraPosition.CameraY) +
                       static_cast<float>(s->screenY - Startup.ScreenHeight / 2) / scale);
    if (s->mirrored) p.x += s->width;
    return p;
}

ScreenPoint WorldToScreenPoint(float x, float y, int depth) {
    // The raw scale will do here because it only multiplies: at 0 each point falls on the screen
    // centre plus the scroll.
    const float s = ParallaxScaleAt(depth);
    const LevelLayer& main = MainLayerRecord();
    ScreenPoint p;
    p.x = TruncClamped((x - static_cast<float>(CameraPosition.CameraX)) * s +
                       static_cast<float>(Startup.ScreenWidth / 2) + main.scrollX / 10.0f);
    p.y = TruncClamped((y - static_cast<float>(CameraPosition.CameraY)) * s +
                       static_cast<float>(Startup.ScreenHeight / 2) + main.scrollY / 10.0f);
    return p;
}

ScreenPoint ScreenToWorld(int x, int y, int depth) {
    const float s = SafeScale(depth);
    ScreenPoint p;
    p.x = TruncClamped(static_cast<float>(CameraPosition.CameraX) +
                       static_cast<float>(x - Startup.ScreenWidth / 2) / s);
    p.y = ScreenToWorldY(y, depth);
    return p;
}

int ScreenToWorldY(int y, int depth) {
    const float s = SafeScale(depth);
    return TruncClamped(static_cast<float>(CameraPosition.CameraY) +
                        static_cast<float>(y - Startup.ScreenHeight / 2) / s);
}

int NearestPlacePoint(int x, int maxDistance, int& offset) {
    int best = 0;
    long bestDistance = std::labs(static_cast<long>(WorldTransforms.PlacePoints[0]) - x);
    for (int i = 1; i < kPlacePointCount; ++i) {
        const long d = std::labs(static_cast<long>(WorldTransforms.PlacePoints[i]) - x);
        // For x = 1200 the nearest default point is 1105 at index 2, so offset becomes -95; a
        // maxDistance of 100 answers 2, one of 90 answers -1.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    offset = WorldTransforms.PlacePoints[best] - x;
    return bestDistance <= maxDistance ? best : -1;
}

bool PlaceElementSprite(int element, int sprite, int frameSlot) {
    return Place(element, sprite, frameSlot, false);
}

bool PlaceElementSpriteMirrored(int element, int sprite, int frameSlot) {
    return Place(element, sprite, frameSlot, true);
}
