// Where the camera stands: sprites and layers are placed on screen against it. The game's
// camera moves it.
#pragma once

// The camera offset (world x 0 is the level's centre): 16 per scroll step.
extern int CameraX;
extern int CameraY;
