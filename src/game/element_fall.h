// Falling: the FALL_DOWN and ANGEL states of a shot, burnt or glass-hit flyer.
#pragma once

#include <cstdint>

// DED recipe flags (one value per recipe).
constexpr int kDedNormal = 1;
constexpr int kDedAngel = 2;
constexpr int kDedUnfeather = 4;
constexpr int kDedStay = 8;
constexpr int kDedConst = 16;
constexpr int kDedGlassFall = 32;
constexpr int kDedGlider = 64;
constexpr int kDedShaken = 128;
constexpr int kDedConst0 = 256;
constexpr int kDedUnfeather0 = 512;
constexpr int kDedShaken0 = 1024;
constexpr int kDedNormal0 = 2048;
constexpr int kDedPlane = 4096;

// DED fall kinds.
constexpr int kFallKindDefault = 0;
constexpr int kFallKindConst = 1;
constexpr int kFallKindGravity = 2;
constexpr int kFallKindPlane = 3;

struct ElementFallState {
    // A RUN_AT of a "ROCKET..." element has started the rocket.
    uint8_t RocketLaunched = 0;
};
extern ElementFallState ElementFall;
// Back to the start-up state (tests).
void ResetElementFallState();

void FallDownState(int element);
void AngelState(int element);
