// Camera scrolling.
#pragma once

// minimal until its module lands: the camera offset (world x 0 is the level's centre).
extern int CameraX;
extern int CameraY;
