// Where the camera stands and the level it scrolls over: sprites and layers are placed on
// screen against them. The level's [LAYERS] section sets them; the game's camera moves it.
#pragma once

// The camera offset (world x 0 is the level's centre): 16 per scroll step.
extern int CameraX;
extern int CameraY;

// The size of the scrollable level in pixels (level/level_layers.h reads it).
extern int ScrollWidth;
extern int ScrollHeight;
