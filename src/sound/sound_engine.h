// The sound engine: device, stream channels and sample slots.
#pragma once

int SoundInit(void* window, int sampleRate);
void SoundShutdown();
void SoundSuspendAll(int active);
