// The play scene: the parallax layers back to front with the elements between them.
#pragma once

#include <array>
#include <cstdint>

#include "level/elements.h"

struct SortEntry {
    int element = 0;
    int key = 0;
};
struct SceneDrawingState {
    // Elements drawn this frame (each at most once).
    std::array<uint8_t, kElementCount> ElementDrawn{};
    std::array<SortEntry, kElementCount> SortBuffer{};
    int LastDrawCameraX = 0;
    int LastDrawCameraY = 0;
};
extern SceneDrawingState SceneDrawing;

void DrawPlayScene();
// No element drawn yet, the last drawn camera at 0 (tests).
void ResetSceneDrawingState();
void DrawLayer(int layer, bool redrawAlpha);
// Whether a layer is drawn at all: neither flown away nor hidden.
bool LayerShown(int layer);
// Keyed blit of one tile to the view, clipped to the screen; -1 when nothing was drawn.
int BlitLayerTile(int surfaceSlot, int scrollX, int scrollY, int worldX, int worldY, int width,
                  int height);
// The play scene's steps: they look the elements up by depth in lists DrawPlayScene makes at
// its start, so they are called from it only.
void DrawElementsInBand(int farDepth, int nearDepth);
void DrawLayerElements(int layerDepth, int layerScrollY);
void DrawFrontElements(int depth);
// Draws one element (once a frame) and lists it in DrawList when its sprite is visible.
void DrawElement(int element);
// The element's sprite drawn at a fixed screen point, its frame unchanged.
void DrawElementSpriteAtScreen(int element, int x, int y);
