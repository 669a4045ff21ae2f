#include "game/camera.h"

// minimal until its module lands
int CameraX = 0;
int CameraY = 0;
short CameraScrollRequest = 0;
uint64_t AmbientDeadline = 0;

void SteerCrosshair() {}
void ScrollCameraLeft() {}
void ScrollCameraRight() {}
void PlayAmbientSound() {}
void UpdateEarthquake() {}

// minimal until its module lands
void StopAllSounds() {}
