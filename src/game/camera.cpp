#include "game/camera.h"

// minimal until its module lands
int CameraX = 0;
int CameraY = 0;
