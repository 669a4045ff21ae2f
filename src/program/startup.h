// The program's start-up, its main loop and its orderly shutdown: the top-level wiring that
// calls every subsystem.
#pragma once

// Answers 1 for a second instance; otherwise the process ends inside ShutdownGame (both
// return only where a test replaced the process exit).
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
void ShutdownGame();

// Once a second: the logic's clocks, the score, the game mode and the level; and a "state"
// line at every change of AppState.
void TraceClocksEachSecond();
