// Transforms between world and screen coordinates by depth, and the anchored placement of an
// element's sprite (through the camera, on a layer, or free).
#pragma once

#include <array>

constexpr int kAnchorCamera = 103;  // moves with the main layer
constexpr int kAnchorLayer = 105;   // moves with its anchor layer
constexpr int kPlacePointCount = 8;

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// Float to int, truncated, for values that may come from any content: held to the int range,
// NaN gives 0.
int TruncClamped(float v);

// s(depth) = (100 - depth) / 200 + 0.2, in float.
float ParallaxScaleAt(int depth);

// The world point of a placed sprite: camera + (screen - half screen) / s, truncated; x gains
// the sprite's width when it is mirrored. (0, 0) for a missing sprite.
ScreenPoint SpriteToWorld(int sprite, int depth);
// (x - camera) x s + half screen + main layer scroll / 10, truncated.
ScreenPoint WorldToScreenPoint(float x, float y, int depth);
ScreenPoint ScreenToWorld(int x, int y, int depth);
int ScreenToWorldY(int y, int depth);

struct WorldTransformsState {
    // The fixed x points of the level's placement table (the chimneys of the rooftop level).
    std::array<int, kPlacePointCount> PlacePoints = {479, 681, 1105, 1394, 1562, 0, 2034, 2226};
};
extern WorldTransformsState WorldTransforms;
// Back to the start-up state (tests).
void ResetWorldTransformsState();
// The nearest point by |point - x| (the first of equal distances): its index when the
// distance is at most maxDistance, else -1; offset gets point - x in both cases.
int NearestPlacePoint(int x, int maxDistance, int& offset);

// The element's position by its anchor kind plus the frame's shift (minus it, mirrored), then
// Sprite::Place at the element's depth; the sprite's mirrored flag is set 0 or 1. Answers the
// placement's answer; nothing (false) for a missing sprite or a frame slot out of range.
bool PlaceElementSprite(int element, int sprite, int frameSlot);
bool PlaceElementSpriteMirrored(int element, int sprite, int frameSlot);
