// Which game is played, as the level readers see it: the level number, the game mode, the
// bonus level's origin and single player or not. The level flow and the network session set
// them; the loader picks files, and the readers and spawning pick entries, by them.
#pragma once

#include <atomic>
#include <cstdint>

// Read by the timer thread: atomic.
extern std::atomic<int32_t> LevelNumber;
extern std::atomic<int32_t> GameMode;  // 0 arcade, 1 classic
// The bonus level was reached from an arcade game.
extern uint8_t BonusFromArcade;
// No network session: the game runs alone.
extern uint8_t SinglePlayerFlag;
