// The egg and special-object pools: the eggs that flyers throw at the screen and the objects
// that flyers drop. Both keep x and y in tenths of pixels; an egg keeps its depth x 10 in the
// frame-variant field and its phase in the LOOPS count.
#pragma once

// Egg phases (the LOOPS count).
constexpr int kEggFlying = 0;
constexpr int kEggSplashed = 1;
constexpr int kEggBroken = 2;

// INS recipes of the egg actor: the splash on the screen and the break after a hit.
constexpr int kEggSplashRecipe = 0;
constexpr int kEggBreakRecipe = 1;

// EGG (22) and SPECIAL (28), one tick each.
void EggState(int element);
void SpecialState(int element);
