// Camera scrolling.
#pragma once

// minimal until its module lands: the camera offset (world x 0 is the level's centre).
extern int CameraX;
extern int CameraY;

#include <cstdint>

extern short CameraScrollRequest;
extern uint64_t AmbientDeadline;

void SteerCrosshair();
void ScrollCameraLeft();
void ScrollCameraRight();
void PlayAmbientSound();
void UpdateEarthquake();
// minimal until its module lands
void StopAllSounds();
