// The level flow.
#pragma once

#include <cstdint>

// minimal until its module lands
extern int LevelNumber;
extern int GameMode;  // 0 arcade, 1 classic
extern uint8_t BonusFromArcade;

// The load-progress callback while loading: keeps the window and the frames going.
unsigned char LoadingMessagePump(const char* name, int done, int total);
