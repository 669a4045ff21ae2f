// Camera scrolling, edge scrolling, earthquake and ambient sounds.
#pragma once

#include <cstdint>

extern short CameraScrollRequest;
extern uint64_t AmbientDeadline;

void SteerCrosshair();
void ScrollCameraLeft();
void ScrollCameraRight();
void PlayAmbientSound();
void UpdateEarthquake();
