#include "game/camera.h"

// minimal until its module lands: the camera stands still.
short CameraScrollRequest = 0;
uint64_t AmbientDeadline = 0;

void SteerCrosshair() {}
void ScrollCameraLeft() {}
void ScrollCameraRight() {}
void PlayAmbientSound() {}
void UpdateEarthquake() {}
