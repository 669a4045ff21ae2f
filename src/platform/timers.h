// Timer service (slots of periodic callbacks).
#pragma once

#include <atomic>

// minimal until its module lands
using TimerCallback = void (*)();

extern std::atomic<int> TimersInitialised;

int InitTimers();
int StartTimer(int slot, int periodMs, TimerCallback callback, int mode);
int StopTimer(int slot);
