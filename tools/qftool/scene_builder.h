// A play scene built straight into the game's tables (frames, layers, elements, sprites and
// their surfaces), for tests and benchmarks that draw without loading a level.
#pragma once

#include <cstdint>

namespace qftool {

// A w x h frame of one RGB565 colour in FrameTable[slot], hotspot and shift 0. With
// halfClear the left half of every row is transparent (encoding 3, else raw).
void PutSceneFrame(int slot, uint16_t colour, int w, int h, bool halfClear = false);

// Layer `layer` at depth with across x down tiles of tileW x tileH pixels of colour (the
// left half of each row transparent with halfClear), its image at (offsetX, offsetY);
// the tiles take surface slots from firstSlot on. Answers the next free slot.
int PutSceneLayer(int layer, int depth, uint16_t colour, int firstSlot, int across = 1,
                  int down = 1, int tileW = 256, int tileH = 256, int offsetX = 0, int offsetY = 0,
                  bool halfClear = false);

// Element e of actor `actor` showing FLY frame `frame`: state, depth, position, active. Its
// sprite is SpriteTable[e], mirrored 0, with the given parallax; outside software drawing it
// decodes into surface slot `surfaceSlot` of side x side, else into a memory picture of its
// own. The sprite is placed once.
void PutSceneElement(int e, int actor, int frame, int state, int depth, float x, float y,
                     int surfaceSlot, int side = 16, bool parallax = false);

// Frees the frames, sprites and surfaces and empties the element and layer tables.
void ClearScene();

}  // namespace qftool
