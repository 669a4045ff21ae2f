// Where the camera stands and the level it scrolls over: sprites and layers are placed on
// screen against them. The level's [LAYERS] section sets them; the game's camera moves it.
#pragma once

struct CameraPositionState {
    // The camera offset (world x 0 is the level's centre): 16 per scroll step.
    int CameraX = 0;
    int CameraY = 0;
    // The size of the scrollable level in pixels (level/level_layers.h reads it).
    int ScrollWidth = 0;
    int ScrollHeight = 0;
};
extern CameraPositionState CameraPosition;
// Back to the start-up values (tests).
void ResetCameraPositionState();
