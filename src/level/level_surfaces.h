// The element and layer-tile surfaces of a level. The slot counters NextSurfaceSlot,
// ElementSurfaceCount and LevelSurfaceCount live with the level loader.
#pragma once

#include <array>
#include <cstdint>

// One record per element surface slot, in slot order: what it takes to make it again.
struct ElementSurfaceRecord {
    int rowLength = 0;  // the width when the surface is made again
    int height = 0;
    int spriteIndex = -1;
    int actorIndex = -1;
};

constexpr int kElementSurfaceListSize = 1536;
struct LevelSurfacesState {
    std::array<ElementSurfaceRecord, kElementSurfaceListSize> ElementSurfaceList{};
};
extern LevelSurfacesState LevelSurfaces;
// Every field back to its start-up value (tests).
void ResetLevelSurfacesState();

// Creates the slot's surface and locks it: its pixels. A slot that cannot be created or
// locked is fatal, as running out of slots is.
uint16_t* CreateLockedSurface(int slot, int width, int height);

class Sprite;
struct ActorDef;
// Starts the actor's frame stream on the sprite's surface and draws its first `frames`
// frames, which brings a rebuilt surface back to where the stream was.
void RunFrameStream(Sprite& sprite, ActorDef& actor, int frames);

// Makes the element surfaces again (unless full) and the tile surfaces of all layers (when
// full, or once the level is loaded).
void BuildLevelSurfaces(bool full);
// Run by the render callback while a level loads.
void BuildLayerSurfaces();
