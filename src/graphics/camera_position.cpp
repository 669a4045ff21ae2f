/*
 * Holds the one shared camera record and restores its default values.
 */
#include "graphics/camera_position.h"

CameraPositionState CameraPosition;

void ResetCameraPositionState() {
    CameraPosition = CameraPositionState{};
}
