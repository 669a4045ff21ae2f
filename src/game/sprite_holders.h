// Elements that hold sprites for the rest of the game rather than being targets: the crosshair
// and the gun that follow the mouse, and the snow, smoke and interface sprites.
#pragma once

#include <array>

constexpr int kCrosshairTiltUpright = 90;
struct SpriteHoldersState {
    int CrosshairTilt = kCrosshairTiltUpright;
    int LastCrosshairX = 0;
    int FlameFrameCounter = 0;
};
extern SpriteHoldersState SpriteHolders;
// Level start: the crosshair upright.
void ResetCrosshairTilt();
// Back to the start-up state (tests).
void ResetSpriteHoldersState();

// The crosshair frame by tilt / 10 (tilts 0..189).
extern const std::array<int, 19> kCrosshairTiltFrames;

// The crosshair's frames from the loaded files (CrosshairFrames, GunFrames, FlamerMotionFrames):
// once they are loaded, before the crosshair is placed.
void MakeCrosshairFrames();
void SightState(int element);
void SightMaskState(int element);
