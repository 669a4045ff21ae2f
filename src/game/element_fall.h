// Falling: the FALL_DOWN and ANGEL states of a shot, burnt or glass-hit flyer.
#pragma once

#include <cstdint>

// DED recipe flags (one value per recipe).
constexpr int DedNormal = 1;
constexpr int DedAngel = 2;
constexpr int DedUnfeather = 4;
constexpr int DedStay = 8;
constexpr int DedConst = 16;
constexpr int DedGlassFall = 32;
constexpr int DedGlider = 64;
constexpr int DedShaken = 128;
constexpr int DedConst0 = 256;
constexpr int DedUnfeather0 = 512;
constexpr int DedShaken0 = 1024;
constexpr int DedNormal0 = 2048;
constexpr int DedPlane = 4096;

// DED fall kinds.
constexpr int FallKindDefault = 0;
constexpr int FallKindConst = 1;
constexpr int FallKindGravity = 2;
constexpr int FallKindPlane = 3;

// A RUN_AT of a "ROCKET..." element has started the rocket.
extern uint8_t RocketLaunched;

void FallDownState(int element);
void AngelState(int element);
