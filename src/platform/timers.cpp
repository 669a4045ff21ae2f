#include "platform/timers.h"

// minimal until its module lands.
int64_t TscTicksPerSecond = 1000000000;
int TscTicksPerMicrosecond = 1000;

int InitTimers() { return 0; }
int StartTimer(int, int, TimerCallback, int) { return 1; }
int StopTimer(int) { return 1; }
void StopAllTimers() {}
void PauseTimers(int) {}
uint64_t ReadTsc() { return 0; }
void CreateInstanceMutex() {}
bool InstanceMutexExisted() { return false; }
void ReleaseInstanceMutex() {}
