// The game's own random generator: 15-bit results from a 32-bit linear congruential step.
// Every random draw of the game logic and of level building comes from here (never the C
// library's rand), so a seeded run replays exactly. Main thread only.
#pragma once

#include <cstdint>

constexpr int kGameRandMax = 0x7FFF;

// Next value, 0..kGameRandMax.
int GameRand();
// Restarts the sequence; the generator starts as if seeded with 1.
void GameSrand(uint32_t seed);
// The generator's state, for checksums and tests.
uint32_t GameRandState();

// The seed of a run: the number in QF_SEED when it holds one (tests and bug reports replay a
// run with it), else the wall clock in seconds. Only start-up asks for it, never a logic step.
uint32_t RunSeed();
