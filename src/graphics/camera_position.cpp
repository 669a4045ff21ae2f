#include "graphics/camera_position.h"

int CameraX = 0;
int CameraY = 0;
int ScrollWidth = 0;
int ScrollHeight = 0;
