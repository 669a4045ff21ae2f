// Music streams on the sound engine's stream channels.
#pragma once

// minimal until its module lands
// Stops and releases the channel's device buffer and clears its record.
void StreamFree(int channel);
// The memory-source step of one stream channel (pump thread, under SoundPumpLock).
void StreamPumpMemory(int channel);
// The music refill step of channels 5 and 6 (pump thread, under SoundPumpLock).
void MusicPumpAll();
