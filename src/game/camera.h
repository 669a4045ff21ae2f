// The camera: the four scroll steps that move every layer together, edge scrolling and the
// camera keys, the earthquake, the level's ambient sounds and silencing the effects.
#pragma once

#include <cstdint>

#include "graphics/camera_position.h"

struct CameraMotionState {
    // 0 none; 1 and 2 scroll left and right once per logic call (the demo and the menu scene).
    short CameraScrollRequest = 0;
    // CrosshairTilt, which each horizontal scroll step leans by 6: game/sprite_holders.h.
    // 0 while the weapon chooser is open: only left Shift lets the edges scroll then.
    uint8_t EdgeScrollOn = 1;
    uint8_t QuakeActive = 0;
    int QuakeTicks = 0;  // steps left, 60 down to 0
    // The GameTick after which the next ambient sound plays.
    uint64_t AmbientDeadline = 0;
};
extern CameraMotionState CameraMotion;
// No quake (level start, tests).
void ResetQuake();
// Back to the start-up state (tests).
void ResetCameraMotionState();

// Key-table slots of the camera keys (arrows by default).
constexpr int kKeySlotCameraLeft = 0;
constexpr int kKeySlotCameraRight = 1;
constexpr int kKeySlotCameraUp = 2;
constexpr int kKeySlotCameraDown = 3;

// The pointer this close to an edge scrolls the view (pixels); horizontally half of it
// scrolls twice as fast.
constexpr int kEdgeScrollBandX = 60;
constexpr int kEdgeScrollFastBandX = 30;
constexpr int kEdgeScrollBandY = 30;

void ScrollCameraLeft();
void ScrollCameraRight();
void ScrollCameraUp();
void ScrollCameraDown();
void SteerCrosshair();
void UpdateEarthquake();
void PlayAmbientSound();
void StopAllSounds();
