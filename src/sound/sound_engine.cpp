#include "sound/sound_engine.h"

// minimal until its module lands: no device, every operation returns at once.
int SoundInit(void*, int) { return 1; }
void SoundShutdown() {}
void SoundSuspendAll(int) {}
